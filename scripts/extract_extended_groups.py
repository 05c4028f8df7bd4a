#!/usr/bin/env python3
"""Writes yarbel/extended_groups.inc, the names of Yarbel's 525 extended structural groups.

The names are not typed in by hand: this script reads the paragraph of a description that
lists them in code order (`0 "OH", 1 "CO2H", ...`) and writes one C++ string per group, in
code order. The build never runs it; a developer runs it when the description changes:

    scripts/extract_extended_groups.py DESCRIPTION.md > yarbel/extended_groups.inc
    scripts/extract_extended_groups.py DESCRIPTION.md --check yarbel/extended_groups.inc

It prints the group count and the FNV-1a checksum of the names (each followed by a newline)
to stderr; yarbel/tests check both against the compiled table. --check compares the
extraction with the committed file and exits 1 on any difference.
"""
import re
import sys

from extract_standard_groups import fnv1a

MARKER = "In code order the names are:"
ENTRY = re.compile(r'(\d+) "([^"]*)"')


def parse_names(text):
    start = text.index(MARKER) + len(MARKER)
    paragraph = text[start:].lstrip().splitlines()[0]
    entries = ENTRY.findall(paragraph)
    names = []
    for code, name in entries:
        if int(code) != len(names):
            raise SystemExit(f"code {code} out of order")
        names.append(name)
    if len(set(names)) != len(names):
        raise SystemExit("a name is given twice")
    return names


def render(names):
    out = ["// Written by scripts/extract_extended_groups.py; do not edit.",
           "// The group names in code order: the code of a group is its place in this list."]
    for code, name in enumerate(names):
        escaped = name.replace("\\", "\\\\").replace('"', '\\"')
        out.append(f'"{escaped}",  // {code}')
    return "\n".join(out) + "\n"


def main():
    names = parse_names(open(sys.argv[1], encoding="utf-8").read())
    text = render(names)
    print(f"{len(names)} groups, names checksum 0x{fnv1a(names):08X}", file=sys.stderr)
    if len(sys.argv) > 3 and sys.argv[2] == "--check":
        sys.exit(0 if open(sys.argv[3], encoding="utf-8").read() == text else 1)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
