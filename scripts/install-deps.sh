#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the suite need.
# Packages already present are left alone; nothing is installed when all are there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libsqlite3-dev sqlite3 zlib1g-dev libisal-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 xvfb xauth x11-apps imagemagick
  python3 python3-numpy libopenblas0 liblapack-dev
  unrtf poppler-utils
  libacl1-dev acl
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: sudo is not available; as root, run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
# sudo drops the environment, so the setting goes on the command line.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
install=("${apt[@]}" install -y --no-install-recommends "${missing[@]}")

# A fresh machine may have no package lists at all; stale lists fail the install, and a
# refresh then fixes them.
if ! compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
  "${apt[@]}" update
fi
if ! "${install[@]}"; then
  "${apt[@]}" update
  "${install[@]}"
fi
