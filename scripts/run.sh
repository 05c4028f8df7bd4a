#!/usr/bin/env bash
# Builds Tolvan and starts it on its default library folder.
#
#   scripts/run.sh [MSP file]
#
# The first time, the main library is built from the named MSP file, or else from the
# public spectra beside the repository (../shared/data/massbank/ei.msp), into
#   ${XDG_DATA_HOME:-$HOME/.local/share}/tolvan/libraries/BASEREF
# and tolvan.ini is pointed at that library folder. Tolvan's working folder (tolvan.ini,
# hit lists, logs) is ${XDG_DATA_HOME:-$HOME/.local/share}/tolvan unless TOLVAN_WORKING_DIR
# names another existing folder.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -gt 1 ]; then
  echo "usage: scripts/run.sh [MSP file]" >&2
  exit 2
fi
msp="${1:-}"
if [ -n "$msp" ]; then
  if [ ! -r "$msp" ]; then
    echo "run.sh: cannot read the spectrum file $msp" >&2
    exit 2
  fi
  msp="$(cd "$(dirname "$msp")" && pwd)/$(basename "$msp")"
fi
cd "$repo"

scripts/install-deps.sh

config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ -n "${TOLVAN_SHARED_DATA_DIR:-}" ]; then
  config+=(-DTOLVAN_SHARED_DATA_DIR="$TOLVAN_SHARED_DATA_DIR")
fi
cmake -S . -B build -G Ninja "${config[@]}" >/dev/null
cmake --build build --target tolvan tolvan-libbuild

data="${XDG_DATA_HOME:-$HOME/.local/share}/tolvan"
libraries="$data/libraries"
main_library="$libraries/BASEREF"
if [ -z "${TOLVAN_WORKING_DIR:-}" ] || [ ! -d "$TOLVAN_WORKING_DIR" ]; then
  export TOLVAN_WORKING_DIR="$data"
fi
mkdir -p "$libraries" "$TOLVAN_WORKING_DIR"

if [ ! -d "$main_library" ]; then
  if [ -z "$msp" ]; then
    shared="${TOLVAN_SHARED_DATA_DIR:-$repo/../shared/data}/massbank/ei.msp"
    if [ ! -r "$shared" ]; then
      echo "run.sh: there is no library yet and no spectra to build one from." >&2
      echo "Name an MSP file: scripts/run.sh SPECTRA.msp" >&2
      exit 1
    fi
    msp="$(cd "$(dirname "$shared")" && pwd)/$(basename "$shared")"
  fi
  echo "Building the main library from $msp into $main_library"
  # Built aside and moved into place, so an interrupted build leaves no half library.
  staging="$(mktemp -d "$libraries/.building.XXXXXX")"
  trap 'rm -rf "$staging"' EXIT
  build/tolvan32/tools/tolvan-libbuild --kind main "$staging/BASEREF" "$msp"
  mv "$staging/BASEREF" "$main_library"
  rm -rf "$staging"
  trap - EXIT
elif [ -n "$msp" ]; then
  echo "run.sh: $main_library exists already; $msp is not read (remove the folder to rebuild it)." >&2
fi

# tolvan.ini names the library folder unless it already names one that exists.
python3 - "$TOLVAN_WORKING_DIR/tolvan.ini" "$libraries/" <<'PY'
import os, re, sys
path, folder = sys.argv[1], sys.argv[2]
raw = open(path, 'rb').read() if os.path.exists(path) else b''
try:
    text, encoding = raw.decode('utf-8'), 'utf-8'
except UnicodeDecodeError:
    text, encoding = raw.decode('cp1252'), 'cp1252'
lines = text.splitlines()
section, insert_at, key_at = None, None, None
for i, line in enumerate(lines):
    s = line.strip()
    if s.startswith('['):
        section = s[1:s.find(']')].strip().lower() if ']' in s else None
        if section == 'main' and insert_at is None:
            insert_at = i + 1
    elif section == 'main' and '=' in s and s.split('=', 1)[0].strip().lower() == 'library directory':
        if key_at is None:
            key_at = i
if key_at is not None:
    current = lines[key_at].split('=', 1)[1].strip().strip('"\'')
    if current and os.path.isdir(current):
        sys.exit(0)
    lines[key_at] = 'Library Directory=' + folder
elif insert_at is not None:
    lines.insert(insert_at, 'Library Directory=' + folder)
else:
    lines += ['[MAIN]', 'Library Directory=' + folder]
out = '\r\n'.join(lines) + '\r\n'
try:
    data = out.encode(encoding)
except UnicodeEncodeError:
    data = out.encode('utf-8')
tmp = path + '.run-sh'
open(tmp, 'wb').write(data)
os.replace(tmp, path)
PY

exec build/tolvan/tolvan
