#!/usr/bin/env python3
"""Writes yarbel/standard_groups.inc, the 310 rows of Yarbel's standard structural groups.

The rows are not typed in by hand: this script reads the group table (a Markdown table of
row ranges, quoted names, pattern atoms written code(degree,hydrogens[,class]) and ring
values) from a description and writes one C++ row per group. The build never runs it; a
developer runs it when the description changes:

    scripts/extract_standard_groups.py DESCRIPTION.md > yarbel/standard_groups.inc
    scripts/extract_standard_groups.py DESCRIPTION.md --check yarbel/standard_groups.inc

It prints the row count and the FNV-1a checksum of the names (each followed by a newline)
to stderr; yarbel/tests check both against the compiled table. --check compares the
extraction with the committed file and exits 1 on any difference.
"""
import re
import sys

HEADER = "| Rows | Names | Pattern atoms (centre first) | Ring values |"
ATOM = re.compile(r"([A-Za-z]{1,2})\((\d+),(\d+)(?:,(\d+))?\)")


def table_rows(text, header):
    """The cells of each row of the Markdown table under `header`, with the row's text."""
    lines = text.splitlines()
    for line in lines[lines.index(header) + 2:]:
        if not line.startswith("|"):
            break
        yield [c.strip() for c in line.strip().strip("|").split("|")], line


def parse_rows(text):
    rows = []
    for cells, line in table_rows(text, HEADER):
        if len(cells) != 4:
            raise SystemExit(f"bad table line: {line}")
        span, names, atoms, rings = cells
        first, _, last = span.partition("-")
        first, last = int(first), int(last or first)
        names = re.findall(r'"([^"]*)"', names)
        atoms = ATOM.findall(atoms)
        count = last - first + 1
        if len(names) != count or not 1 <= len(atoms) <= 3:
            raise SystemExit(f"rows {span}: {len(names)} names, {len(atoms)} atoms")
        tuples = re.findall(r"\(([\d,\s]+)\)", rings)
        if tuples:
            values = [[int(v) for v in t.split(",")] for t in tuples]
        else:
            values = [[int(v)] * len(atoms) for v in rings.split(",")]
            if len(values) == 1:
                values *= count
        if len(values) != count or any(len(v) != len(atoms) for v in values):
            raise SystemExit(f"rows {span}: ring values do not fit")
        if first != len(rows):
            raise SystemExit(f"rows {span} out of order")
        for name, ring in zip(names, values):
            rows.append((name, [(code, int(d), int(h), r, int(c or 0)) for (code, d, h, c), r in zip(atoms, ring)]))
    return rows


def fnv1a(names):
    h = 0x811C9DC5
    for byte in "".join(n + "\n" for n in names).encode():
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def render(rows):
    out = ["// Written by scripts/extract_standard_groups.py; do not edit.",
           "// name, pattern atom count, pattern atoms {type code, degree, hydrogens, ring value, class}"]
    for name, atoms in rows:
        cells = ", ".join(f'{{"{(c + " ")[:2]}", {d}, {h}, {r}, {k}}}' for c, d, h, r, k in atoms)
        escaped = name.replace("\\", "\\\\").replace('"', '\\"')
        out.append(f'{{"{escaped}", {len(atoms)}, {{{cells}}}}},')
    return "\n".join(out) + "\n"


def main():
    rows = parse_rows(open(sys.argv[1], encoding="utf-8").read())
    text = render(rows)
    print(f"{len(rows)} rows, names checksum 0x{fnv1a([n for n, _ in rows]):08X}", file=sys.stderr)
    if len(sys.argv) > 3 and sys.argv[2] == "--check":
        sys.exit(0 if open(sys.argv[3], encoding="utf-8").read() == text else 1)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
