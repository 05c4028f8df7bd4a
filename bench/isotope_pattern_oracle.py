#!/usr/bin/python3
"""Compares the exact isotope patterns of common/chem with IsoSpec for every formula of
MassBank's ei.msp. IsoSpec's fine-structure peaks are summed into mass-number bins (the
bin of a peak is its distance from the monoisotopic mass, rounded) and scaled to the tallest
bin; the figures are the largest differences of relative abundance and of mean bin mass
over the bins IsoSpec gives at least 1e-6 of the tallest. Two comparisons: IsoSpec with its
own isotope data (the differences then include those of the isotopic compositions), and
IsoSpec given the built-in table (the differences are then those of the computation).

    /usr/bin/python3 bench/isotope_pattern_oracle.py build/bench/isotope_pattern_dump \
        ../shared/data/massbank/ei.msp
"""
import re
import subprocess
import sys

import IsoSpecPy


def formulas(msp):
    seen = []
    with open(msp, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("Formula:"):
                text = line.split(":", 1)[1].strip()
                if text and text not in seen:
                    seen.append(text)
    return seen


def read_table(dump):
    out = subprocess.run([dump, "--table"], capture_output=True, text=True, check=True).stdout
    table = {}
    for line in out.splitlines():
        fields = line.split("\t")
        isotopes = [item.split(":") for item in fields[1:]]
        table[fields[0]] = ([float(m) for _, m, _ in isotopes], [float(p) for _, _, p in isotopes])
    return table


def counts(formula):
    out = {}
    for symbol, n in re.findall("([A-Z][a-z]?)([0-9]*)", formula):
        out[symbol] = out.get(symbol, 0) + (int(n) if n else 1)
    return out


def isospec_bins(formula, mono, table=None):
    if table is None:
        dist = IsoSpecPy.IsoThreshold(formula=formula, threshold=1e-12, absolute=False)
    else:
        c = counts(formula)
        masses = [table[s][0] for s in c]
        probs = [[p / sum(table[s][1]) for p in table[s][1]] for s in c]
        dist = IsoSpecPy.IsoThreshold(threshold=1e-12, absolute=False, atomCounts=list(c.values()),
                                      isotopeMasses=masses, isotopeProbabilities=probs)
    bins = {}
    for mass, prob in zip(dist.masses, dist.probs):
        k = round(mass - mono)
        a, m = bins.get(k, (0.0, 0.0))
        bins[k] = (a + prob, m + prob * mass)
    top = max(a for a, _ in bins.values())
    return {k: (a / top, m / a) for k, (a, m) in bins.items()}


def main():
    dump, msp = sys.argv[1], sys.argv[2]
    table = read_table(dump)
    for label, tables in (("IsoSpec's own isotope data", None), ("the built-in isotope table", table)):
        print(f"== {label}")
        compare(dump, msp, tables)


def compare(dump, msp, table):
    texts = formulas(msp)
    out = subprocess.run([dump], input="\n".join(texts) + "\n", capture_output=True, text=True, check=True).stdout
    worst_a = (0.0, "")
    worst_m = (0.0, "")
    core_a = (0.0, "")  # formulas of H, C, N, O, S, Cl and Br only
    core_m = (0.0, "")
    compared = refused = skipped = 0
    for line in out.splitlines():
        fields = line.split("\t")
        formula = fields[0]
        if fields[1] == "refused":
            refused += 1
            if table is None:
                print(f"refused: {formula}")
            continue
        first, nominal_mono, mono = int(fields[1]), int(fields[2]), float(fields[3])
        ours = {}
        for item in fields[4:]:
            k, a, m = item.split(":")
            ours[int(k)] = (float(a), float(m))
        try:
            ref = isospec_bins(formula, mono, table)
        except Exception:
            skipped += 1
            continue
        compared += 1
        for k, (a, m) in ref.items():
            if a < 1e-6:
                continue
            bin_ = nominal_mono + k - first
            oa, om = ours.get(bin_, (0.0, float("nan")))
            da = abs(oa - a)
            core = set(re.findall("[A-Z][a-z]?", formula)) <= {"H", "C", "N", "O", "S", "Cl", "Br"}
            text = f"{formula} M+{k}: ours {oa:.6g} IsoSpec {a:.6g}"
            worst_a = max(worst_a, (da, text))
            if core:
                core_a = max(core_a, (da, text))
            if oa > 0:
                dm = abs(om - m)
                text = f"{formula} M+{k}: ours {om:.7f} IsoSpec {m:.7f}"
                worst_m = max(worst_m, (dm, text))
                if core:
                    core_m = max(core_m, (dm, text))
    print(f"formulas compared: {compared}, refused by the pattern: {refused}, not read by IsoSpec: {skipped}")
    print(f"largest difference of relative abundance: {worst_a[0]:.3g} ({worst_a[1]})")
    print(f"largest difference of mean bin mass (Da): {worst_m[0]:.3g} ({worst_m[1]})")
    print(f"formulas of H C N O S Cl Br only: abundance {core_a[0]:.3g} ({core_a[1]}); "
          f"mass {core_m[0]:.3g} Da ({core_m[1]})")


if __name__ == "__main__":
    main()
