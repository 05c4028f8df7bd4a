#!/usr/bin/python3
"""Compares Yarbel's ring perception and aromatic atoms with RDKit (Debian python3-rdkit)
on every structure of MassBank's ei.sdf.

Yarbel numbers atoms in the order their bond end points first appear (bond block order,
first atom then second), leaving out explicit hydrogens; the same order is rebuilt here
from the molfile. Figures:
  - ring count: Yarbel stores every simple cycle of up to 40 atoms (naphthalene: 3),
    RDKit the smallest set of smallest rings (naphthalene: 2); they agree when no two
    rings share a bond, so both the plain agreement and the agreement with RDKit's
    count of all simple cycles (for molecules with fewer than 200 of them) are shown;
  - smallest ring size of every atom (RDKit's MinAtomRingSize);
  - aromatic atoms: C and N with two or more aromatic bonds in the record as the
    interpreter prepares it, against RDKit's aromatic C and N atoms.

    /usr/bin/python3 bench/yarbel_rings_oracle.py build/bench/yarbel_rings_dump \
        ../shared/data/massbank/ei.sdf
"""
import collections
import subprocess
import sys

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")


def yarbel_order(mol):
    """RDKit atom index of each Yarbel atom."""
    order, seen = [], set()
    for bond in mol.GetBonds():
        for a in (bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()):
            if a not in seen:
                seen.add(a)
                order.append(a)
    if any(mol.GetAtomWithIdx(a).GetAtomicNum() == 1 for a in order):
        order = [a for a in order if mol.GetAtomWithIdx(a).GetAtomicNum() != 1]
    return order


def simple_cycles(mol, limit=200):
    """Number of simple cycles of up to 40 atoms, or None when more than `limit`."""
    rings = set()
    n = mol.GetNumAtoms()
    nbrs = [[x.GetIdx() for x in mol.GetAtomWithIdx(i).GetNeighbors()] for i in range(n)]
    for start in range(n):
        stack = [(start, [start])]
        while stack:
            at, path = stack.pop()
            for nb in nbrs[at]:
                if nb == start and len(path) > 2:
                    # by bond set: in cages one set of atoms can close more than one cycle
                    rings.add(frozenset(frozenset(e) for e in zip(path, path[1:] + path[:1])))
                    if len(rings) > limit:
                        return None
                elif nb > start and nb not in path and len(path) < 40:
                    stack.append((nb, path + [nb]))
    return len(rings)


def ring_kind(mol, ri, atom):
    """Why RDKit calls a six-ring atom aromatic that a Kekule six-ring check does not."""
    for ring in sorted(ri.AtomRings(), key=len):
        if atom not in ring or not all(mol.GetAtomWithIdx(a).GetIsAromatic() for a in ring):
            continue
        for a in ring:
            at = mol.GetAtomWithIdx(a)
            for b in at.GetBonds():
                other = b.GetOtherAtomIdx(a)
                if other not in ring and b.GetBondType() == Chem.BondType.DOUBLE:
                    return "exocyclic double bond in the ring (pyridones, pyranones, quinone-like)"
            if at.GetSymbol() in ("O", "S") or (at.GetSymbol() == "N" and at.GetDegree() == 3):
                return "ring atom giving a lone pair (pyrylium-like, N fused between rings)"
        return "other"
    return "other"


def compare_aromatics(index, name, mol, ri, order, y, note, stats):
    if y["prepared"] != 1:
        note(f"yarbel refused prepared record ({y['prepared']})", f"{index} {name}")
        return
    rd_aromatic = {i for i, a in enumerate(order)
                   if mol.GetAtomWithIdx(a).GetIsAromatic() and mol.GetAtomWithIdx(a).GetSymbol() in ("C", "N")}
    rd_six = {i for i in rd_aromatic
              if any(len(r) == 6 and order[i] in r and all(mol.GetBondWithIdx(b).GetIsAromatic() for b in br)
                     for r, br in zip(ri.AtomRings(), ri.BondRings()))}
    if rd_aromatic == y["aromatic"]:
        stats["aromatic C/N atoms agree"] += 1
    else:
        only_rd = rd_aromatic - y["aromatic"]
        sizes = {ri.MinAtomRingSize(order[i]) for i in only_rd}
        if only_rd and not (y["aromatic"] - rd_aromatic) and 6 not in sizes:
            note("aromatic: RDKit only, rings other than six (five-ring heteroaromatics)",
                 f"{index} {name}: sizes {sorted(sizes)}")
        else:
            note("aromatic atoms differ", f"{index} {name}: ours only {sorted(y['aromatic'] - rd_aromatic)}, "
                                          f"RDKit only {sorted(only_rd)}")
    if rd_six == y["six"]:
        stats["aromatic six-ring atoms agree"] += 1
    elif y["six"] - rd_six:
        note("aromatic six-ring atoms: ours only", f"{index} {name}: {sorted(y['six'] - rd_six)}")
    else:
        kind = ring_kind(mol, ri, order[min(rd_six - y["six"])])
        note(f"aromatic six-ring atoms, RDKit only: {kind}", f"{index} {name}: {sorted(rd_six - y['six'])}")

def main():
    dump, sdf = sys.argv[1], sys.argv[2]
    ours = {}
    for line in subprocess.run([dump, sdf], capture_output=True, text=True, check=True).stdout.splitlines():
        f = line.split("\t")
        if f[1] == "none":
            continue
        ints = lambda t: [int(x) for x in t.split(",")] if t else []
        ours[int(f[0])] = dict(result=int(f[1]), rings=int(f[2]), systems=int(f[3]), sizes=ints(f[4]),
                               prepared=int(f[5]), aromatic=set(ints(f[6])), six=set(ints(f[7])))
    stats = collections.Counter()
    examples = collections.defaultdict(list)

    def note(kind, text):
        stats[kind] += 1
        if len(examples[kind]) < 4:
            examples[kind].append(text)

    for index, mol in enumerate(Chem.SDMolSupplier(sdf, removeHs=False), start=1):
        if mol is None or index not in ours:
            stats["rdkit refused"] += 1
            continue
        y = ours[index]
        name = mol.GetProp("_Name")
        stats["compared"] += 1
        ri = mol.GetRingInfo()
        order = yarbel_order(mol)
        compare_aromatics(index, name, mol, ri, order, y, note, stats)
        if y["result"] != 1:
            note(f"yarbel refused raw record ({y['result']})", f"{index} {name}")
            continue
        if len(order) != len(y["sizes"]):
            note("atom count differs", f"{index} {name}: {len(y['sizes'])} vs {len(order)}")
            continue
        if y["rings"] == ri.NumRings():
            stats["ring count = SSSR"] += 1
        else:
            cycles = simple_cycles(mol)
            if cycles == y["rings"]:
                stats["ring count = all simple cycles (fused rings)"] += 1
            else:
                note("ring count differs", f"{index} {name}: ours {y['rings']}, SSSR {ri.NumRings()}, cycles {cycles}")
        theirs = [ri.MinAtomRingSize(a) for a in order]
        if theirs == y["sizes"]:
            stats["smallest ring sizes agree"] += 1
        else:
            diff = [(i, y["sizes"][i], theirs[i]) for i in range(len(order)) if theirs[i] != y["sizes"][i]]
            kind = "smallest ring sizes: ring over 40 atoms" if all(t > 40 and o == 0 for _, o, t in diff) \
                else "smallest ring sizes differ"
            note(kind, f"{index} {name}: (atom, ours, RDKit) {diff[:4]}")
    for kind, count in sorted(stats.items()):
        print(f"{count:6d}  {kind}")
        for e in examples.get(kind, []):
            print(f"          {e}")


if __name__ == "__main__":
    main()
