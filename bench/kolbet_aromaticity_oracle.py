#!/usr/bin/python3
"""Compares Kolbet's aromaticity perception of molfile input with RDKit (Debian
python3-rdkit) on every structure of MassBank's ei.sdf.

An atom counts as aromatic for Kolbet when perception leaves it with an aromatic bond
(`kolbet_estimate_bench --aromatic` prints them, 0-based in file order); for RDKit when
sanitisation marks it aromatic (explicit hydrogens kept, so the numbering is the file's).
Molecules that differ are sorted into kinds by the smallest ring of the atoms on which they
differ and by what that ring holds.

    /usr/bin/python3 bench/kolbet_aromaticity_oracle.py build/bench/kolbet_estimate_bench \
        ../shared/data/massbank/ei.sdf
"""
import collections
import subprocess
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")


def ring_kind(mol, atom):
    info = mol.GetRingInfo()
    rings = [r for r in info.AtomRings() if atom in r]
    if not rings:
        return "outside rings"
    ring = min(rings, key=len)
    symbols = collections.Counter(mol.GetAtomWithIdx(a).GetSymbol() for a in ring)
    charged = any(mol.GetAtomWithIdx(a).GetFormalCharge() for a in ring)
    exocyclic = any(
        b.GetBondType() == Chem.BondType.DOUBLE and b.GetOtherAtomIdx(a) not in ring
        for a in ring for b in mol.GetAtomWithIdx(a).GetBonds())
    what = "%d-ring" % len(ring)
    hetero = sorted(s for s in symbols if s != "C")
    what += " with " + "".join(hetero) if hetero else " of carbons"
    if charged:
        what += ", charged atom"
    if exocyclic:
        what += ", exocyclic double bond"
    return what


def main():
    bench, sdf = sys.argv[1], sys.argv[2]
    out = subprocess.run([bench, sdf, "--aromatic"], check=True, capture_output=True, text=True).stdout
    kolbet = {}
    status = collections.Counter()
    for line in out.splitlines():
        parts = line.split("\t")
        status[parts[1]] += 1
        if parts[1] == "ok":
            kolbet[int(parts[0])] = set(int(x) for x in parts[2].split())
    supplier = Chem.SDMolSupplier(sdf, sanitize=True, removeHs=False)
    compared = agree = rdkit_failed = 0
    kinds = collections.Counter()
    atoms_compared = atoms_agree = 0
    for i, mol in enumerate(supplier):
        if i not in kolbet:
            continue
        if mol is None:
            rdkit_failed += 1
            continue
        compared += 1
        rd = {a.GetIdx() for a in mol.GetAtoms() if a.GetIsAromatic()}
        ko = kolbet[i]
        atoms_compared += mol.GetNumAtoms()
        atoms_agree += sum(1 for a in range(mol.GetNumAtoms()) if (a in rd) == (a in ko))
        if rd == ko:
            agree += 1
            continue
        only_rd, only_ko = rd - ko, ko - rd
        side, atoms = ("RDKit only", only_rd) if only_rd else ("Kolbet only", only_ko)
        kinds[side + ": " + ring_kind(mol, min(atoms))] += 1
    print("structures:", sum(status.values()), dict(status))
    print("compared (RDKit read them too): %d, RDKit could not read %d" % (compared, rdkit_failed))
    print("same aromatic atoms: %d (%.1f%%)" % (agree, 100.0 * agree / max(compared, 1)))
    print("atoms agreeing: %d of %d (%.2f%%)" % (atoms_agree, atoms_compared, 100.0 * atoms_agree / max(atoms_compared, 1)))
    print("kinds of difference (molecules, by the first atom that differs):")
    for kind, n in kinds.most_common(25):
        print("  %6d  %s" % (n, kind))


if __name__ == "__main__":
    main()
