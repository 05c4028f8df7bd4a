#!/usr/bin/env bash
# The first run's set-up of the run command, on its own so that a test can run it on a
# fresh folder: makes the libraries Tolvan starts with (each once), points tolvan.ini at
# them and registers Brenzik.
#
#   scripts/setup-libraries.sh BUILD_FOLDER [MSP or SD file]
#
# BUILD_FOLDER holds the built programs (tolvan32/tools/tolvan-libbuild and, when built,
# brenzik/shell/ui/brenzik). In ${XDG_DATA_HOME:-$HOME/.local/share}/tolvan/libraries:
#   BASEREF    the main library, from the file named, else from massbank/ei.sdf of the
#              public spectra (structures with their substructure files and
#              structure-similarity databases), else from massbank/ei.msp
#   kesp_msms  the tandem library with the tree its "MSMS Library" window shows, from
#              massbank/msms.msp.gz, its store read-only
# The public spectra are in ${TOLVAN_SHARED_DATA_DIR:-<repository>/../shared/data}. A
# library that exists is kept (remove its folder to build it again). tolvan.ini in Tolvan's
# working folder (TOLVAN_WORKING_DIR when it names an existing folder, else the data folder
# above) is pointed at the library folder unless it names one that exists, and, while it
# selects no libraries yet, selects both: BASEREF for every search, kesp_msms for those
# that suit tandem spectra. Brenzik is registered (brenzik /RegServer) so that Tolvan can
# start it. Exit status 1 when the main library cannot be made, 2 on a usage error.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: scripts/setup-libraries.sh BUILD_FOLDER [MSP or SD file]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
source_file="${2:-}"
if [ -n "$source_file" ]; then
  if [ ! -r "$source_file" ]; then
    echo "setup-libraries.sh: cannot read the spectrum file $source_file" >&2
    exit 2
  fi
  source_file="$(cd "$(dirname "$source_file")" && pwd)/$(basename "$source_file")"
fi
libbuild="$build/tolvan32/tools/tolvan-libbuild"
brenzik="$build/brenzik/shell/ui/brenzik"
shared="${TOLVAN_SHARED_DATA_DIR:-$repo/../shared/data}/massbank"

data="${XDG_DATA_HOME:-$HOME/.local/share}/tolvan"
libraries="$data/libraries"
working="$data"
if [ -n "${TOLVAN_WORKING_DIR:-}" ] && [ -d "$TOLVAN_WORKING_DIR" ]; then working="$TOLVAN_WORKING_DIR"; fi
mkdir -p "$libraries" "$working"

# Builds library NAME of KIND from FILE into a folder beside the others and moves it into
# place: an interrupted build leaves no half library. The group weights of the structure
# databases come along when the folder has none yet.
staging=""
trap '[ -z "$staging" ] || rm -rf "$staging"' EXIT
build_library() {
  local name="$1" kind="$2" file="$3"
  echo "Building the library $name from $file into $libraries/$name"
  staging="$(mktemp -d "$libraries/.building.XXXXXX")"
  if ! "$libbuild" --kind "$kind" "$staging/$name" "$file"; then
    echo "setup-libraries.sh: the library $name could not be made from $file" >&2
    return 1
  fi
  if [ "$kind" = user ]; then chmod a-w "$staging/$name/USER.DBU"; fi
  if [ -f "$staging/Cmb_Wts.sdb" ] && [ ! -e "$libraries/Cmb_Wts.sdb" ]; then mv "$staging/Cmb_Wts.sdb" "$libraries/"; fi
  mv "$staging/$name" "$libraries/$name"
  rm -rf "$staging"
  staging=""
}

if [ ! -d "$libraries/BASEREF" ]; then
  if [ -z "$source_file" ]; then
    for candidate in "$shared/ei.sdf" "$shared/ei.msp"; do
      if [ -r "$candidate" ]; then source_file="$candidate"; break; fi
    done
  fi
  if [ -z "$source_file" ]; then
    echo "setup-libraries.sh: there is no library yet and no spectra to build one from." >&2
    echo "Name an MSP or SD file: scripts/run.sh SPECTRA.msp" >&2
    exit 1
  fi
  build_library BASEREF main "$source_file" || exit 1
elif [ -n "$source_file" ]; then
  echo "setup-libraries.sh: $libraries/BASEREF exists already; $source_file is not read (remove the folder to rebuild it)." >&2
fi

if [ ! -d "$libraries/kesp_msms" ]; then
  if [ -r "$shared/msms.msp.gz" ]; then
    build_library kesp_msms user "$shared/msms.msp.gz" || echo "Tolvan starts without a tandem library." >&2
  else
    echo "setup-libraries.sh: no tandem spectra at $shared/msms.msp.gz; Tolvan starts without a tandem library." >&2
  fi
fi

# tolvan.ini: the library folder, and the libraries each search type uses while none are
# chosen yet ([Libraries]: the names, then per type "Order_<type-1>=<count> <numbers>").
python3 - "$working/tolvan.ini" "$libraries/" "$( [ -d "$libraries/kesp_msms" ] && echo yes || echo no )" <<'PY'
import os, sys
path, folder, tandem = sys.argv[1], sys.argv[2], sys.argv[3] == 'yes'
raw = open(path, 'rb').read() if os.path.exists(path) else b''
try:
    text, encoding = raw.decode('utf-8'), 'utf-8'
except UnicodeDecodeError:
    text, encoding = raw.decode('cp1252'), 'cp1252'
lines = text.splitlines()

def find(section, key):
    """(index of the section's header line or None, index of the key's line or None)"""
    current, header, at = None, None, None
    for i, line in enumerate(lines):
        s = line.strip()
        if s.startswith('['):
            current = s[1:s.find(']')].strip().lower() if ']' in s else None
            if current == section and header is None:
                header = i
        elif current == section and '=' in s and s.split('=', 1)[0].strip().lower() == key and at is None:
            at = i
    return header, at

def value(section, key):
    _, at = find(section, key)
    return lines[at].split('=', 1)[1].strip().strip('"\'') if at is not None else ''

def put(section, key, text):
    header, at = find(section, key)
    entry = key + '=' + text
    if at is not None:
        lines[at] = entry
    elif header is not None:
        lines.insert(header + 1, entry)
    else:
        lines.extend(['[' + section.upper() + ']', entry])

changed = False
current = value('main', 'library directory')
if not (current and os.path.isdir(current)):
    put('main', 'Library Directory', folder)
    changed = True
if not value('libraries', 'library_0'):
    # Search types 1..12: name, formula, ID, MW, any peaks, CAS, sequential, spectrum,
    # structure similarity, registry number, exact mass, precursor m/z. Tandem spectra have
    # no structures and no registry numbers.
    names = ['baseref'] + (['kesp_msms'] if tandem else [])
    tandem_types = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12}
    put('libraries', 'Library_0', names[0])
    if tandem:
        put('libraries', 'Library_1', names[1])
    for t in range(1, 13):
        order = [1] + ([2] if tandem and t in tandem_types else [])
        put('libraries', 'Order_%d' % (t - 1), ' '.join(str(n) for n in [len(order)] + order))
    changed = True
if changed:
    out = '\r\n'.join(lines) + '\r\n'
    try:
        data = out.encode(encoding)
    except UnicodeEncodeError:
        data = out.encode('utf-8')
    tmp = path + '.setup'
    open(tmp, 'wb').write(data)
    os.replace(tmp, path)
PY

# Brenzik's registration: the file Tolvan's launcher starts it from. It shows no window.
if [ -x "$brenzik" ]; then
  QT_QPA_PLATFORM=offscreen "$brenzik" /RegServer || echo "setup-libraries.sh: Brenzik could not be registered." >&2
fi
