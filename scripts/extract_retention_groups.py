#!/usr/bin/env python3
"""Writes yarbel/retention_groups.inc, the 86 rows of Yarbel's retention groups.

Like scripts/extract_standard_groups.py, it reads the group table from a description (a
Markdown table "| Row | Name | Pattern atoms (centre first) |", pattern atoms written
code(degree,hydrogens[,ring][,class])) and writes one C++ row per group, in the same row
format as the standard groups. The build never runs it:

    scripts/extract_retention_groups.py DESCRIPTION.md > yarbel/retention_groups.inc
    scripts/extract_retention_groups.py DESCRIPTION.md --check yarbel/retention_groups.inc

It prints the row count and the FNV-1a checksum of the names to stderr.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from extract_standard_groups import fnv1a, render, table_rows  # noqa: E402

HEADER = "| Row | Name | Pattern atoms (centre first) |"
ATOM = re.compile(r"([A-Za-z]{1,2})\((\d+),(\d+)((?:,\w+)*)\)")


def parse_rows(text):
    rows = []
    for cells, line in table_rows(text, HEADER):
        if len(cells) != 3 or int(cells[0]) != len(rows):
            raise SystemExit(f"bad table line: {line}")
        name = re.fullmatch(r'"(.*)"', cells[1]).group(1)
        atoms = []
        for code, degree, hydrogens, extras in ATOM.findall(cells[2]):
            ring, attachment = 0, 0
            for extra in filter(None, extras.split(",")):
                if extra == "ring":
                    ring = 1
                else:
                    attachment = int(extra)
            atoms.append((code, int(degree), int(hydrogens), ring, attachment))
        if not 1 <= len(atoms) <= 3:
            raise SystemExit(f"row {cells[0]}: {len(atoms)} atoms")
        rows.append((name, atoms))
    return rows


def main():
    rows = parse_rows(open(sys.argv[1], encoding="utf-8").read())
    text = render(rows).replace("extract_standard_groups.py", "extract_retention_groups.py", 1)
    print(f"{len(rows)} rows, names checksum 0x{fnv1a([n for n, _ in rows]):08X}", file=sys.stderr)
    if len(sys.argv) > 3 and sys.argv[2] == "--check":
        sys.exit(0 if open(sys.argv[3], encoding="utf-8").read() == text else 1)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
