#!/usr/bin/env bash
# Builds Brenzik, the spectrum interpreter, and starts it, with the files named (MSP, MOL,
# SD or JCAMP-DX) opened in turn, or else the most recent file that still opens.
#
#   scripts/run-brenzik.sh [FILE...]
#
# Its settings are BRENZIK.INI beside the program (build/brenzik/shell/ui/).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
files=()
for f in "$@"; do
  if [ ! -r "$f" ]; then
    echo "run-brenzik.sh: cannot read $f" >&2
    exit 2
  fi
  files+=("$(cd "$(dirname "$f")" && pwd)/$(basename "$f")")
done
cd "$repo"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target brenzik
exec build/brenzik/shell/ui/brenzik "${files[@]}"
