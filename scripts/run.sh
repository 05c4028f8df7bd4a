#!/usr/bin/env bash
# Builds Tolvan and Brenzik and starts Tolvan on its default library folder.
#
#   scripts/run.sh [MSP or SD file]
#
# The first time, scripts/setup-libraries.sh makes the main library BASEREF from the file
# named, or else from the public spectra beside the repository
# (../shared/data/massbank/ei.sdf: spectra with their structures), and the tandem library
# kesp_msms from ../shared/data/massbank/msms.msp.gz, into
#   ${XDG_DATA_HOME:-$HOME/.local/share}/tolvan/libraries
# points tolvan.ini at that folder with both libraries chosen, and registers Brenzik so that
# Tolvan can hand it spectra. Tolvan's working folder (tolvan.ini, hit lists, logs) is
# ${XDG_DATA_HOME:-$HOME/.local/share}/tolvan unless TOLVAN_WORKING_DIR names another
# existing folder.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -gt 1 ]; then
  echo "usage: scripts/run.sh [MSP or SD file]" >&2
  exit 2
fi
spectra="${1:-}"
if [ -n "$spectra" ]; then
  if [ ! -r "$spectra" ]; then
    echo "run.sh: cannot read the spectrum file $spectra" >&2
    exit 2
  fi
  spectra="$(cd "$(dirname "$spectra")" && pwd)/$(basename "$spectra")"
fi
cd "$repo"

scripts/install-deps.sh

config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ -n "${TOLVAN_SHARED_DATA_DIR:-}" ]; then
  config+=(-DTOLVAN_SHARED_DATA_DIR="$TOLVAN_SHARED_DATA_DIR")
fi
# As in test.sh: paths inside the repository are hashed relative to it, so another clone of
# the same code finds what ccache compiled before.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build -G Ninja "${config[@]}" >/dev/null
cmake --build build --target tolvan tolvan-libbuild brenzik

data="${XDG_DATA_HOME:-$HOME/.local/share}/tolvan"
if [ -z "${TOLVAN_WORKING_DIR:-}" ] || [ ! -d "$TOLVAN_WORKING_DIR" ]; then
  export TOLVAN_WORKING_DIR="$data"
fi
scripts/setup-libraries.sh build ${spectra:+"$spectra"}

exec build/tolvan/tolvan
