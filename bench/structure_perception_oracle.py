#!/usr/bin/python3
"""Compares the record preparation of brenzik/chem (Kekulé assignment, aromatic rings,
structure formula) with RDKit (Debian python3-rdkit) on every structure of MassBank's ei.sdf.

The interpreter marks the rings of aromatic six-rings (and larger rings tied to them) for
depiction; aromatic five-rings such as furan stay in their Kekulé form by design, where
RDKit calls them aromatic. So three figures:
  - molecules whose count of aromatic six-rings (ring centres) equals RDKit's count of
    six-membered rings with all bonds aromatic;
  - molecules whose aromatic bonds equal RDKit's aromatic bonds that lie in an aromatic
    six-membered ring;
  - molecules whose formula equals RDKit's (charges left out).

    /usr/bin/python3 bench/structure_perception_oracle.py build/bench/structure_perception_dump \
        ../shared/data/massbank/ei.sdf
"""
import re
import subprocess
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import rdMolDescriptors

RDLogger.DisableLog("rdApp.*")


def main():
    dump, sdf = sys.argv[1], sys.argv[2]
    ours = {}
    for line in subprocess.run([dump, sdf], capture_output=True, text=True, check=True).stdout.splitlines():
        f = line.split("\t")
        if f[1] == "none":
            continue
        types = [int(t) for t in f[4].split(",")] if f[4] else []
        ours[int(f[0])] = (int(f[1]), f[2], int(f[3]), types)
    compared = rings_agree = bonds_agree = formula_agree = failed = 0
    ring_examples, bond_examples, formula_examples = [], [], []
    for index, mol in enumerate(Chem.SDMolSupplier(sdf), start=1):
        if mol is None or index not in ours:
            continue
        result, formula, centres, types = ours[index]
        compared += 1
        if result != 0:
            failed += 1
            continue
        ri = mol.GetRingInfo()
        six = [r for r in ri.BondRings() if len(r) == 6 and all(mol.GetBondWithIdx(b).GetIsAromatic() for b in r)]
        if len(six) == centres:
            rings_agree += 1
        elif len(ring_examples) < 5:
            ring_examples.append(f"{index} {mol.GetProp('_Name')}: ours {centres}, RDKit {len(six)}")
        in_six = set(b for r in six for b in r)
        theirs = {b.GetIdx() for b in mol.GetBonds() if b.GetIdx() in in_six}
        mine = {i for i, t in enumerate(types) if t == 3}
        if theirs == mine:
            bonds_agree += 1
        elif len(bond_examples) < 5:
            bond_examples.append(f"{index} {mol.GetProp('_Name')}: ours only {sorted(mine - theirs)}, RDKit only {sorted(theirs - mine)}")
        reference = re.sub(r"[+-][0-9]*$", "", rdMolDescriptors.CalcMolFormula(mol))
        if reference == formula:
            formula_agree += 1
        elif len(formula_examples) < 5:
            formula_examples.append(f"{index} {mol.GetProp('_Name')}: ours {formula}, RDKit {reference}")
    print(f"structures compared: {compared}; preparation failed: {failed}")
    print(f"aromatic six-ring count agrees: {rings_agree} ({100.0 * rings_agree / compared:.2f}%)")
    for e in ring_examples:
        print("   ", e)
    print(f"aromatic bonds agree (RDKit's in aromatic six-rings): {bonds_agree} ({100.0 * bonds_agree / compared:.2f}%)")
    for e in bond_examples:
        print("   ", e)
    print(f"formula agrees: {formula_agree} ({100.0 * formula_agree / compared:.2f}%)")
    for e in formula_examples:
        print("   ", e)


if __name__ == "__main__":
    main()
