#!/usr/bin/env bash
# Builds the suite and runs every test. Under CI=true the build uses
# AddressSanitizer and UndefinedBehaviorSanitizer, warnings are errors, and a test that cannot
# find the public spectra fails instead of skipping (platform/testing/test_support.h).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

if [ "${CI:-}" = "true" ]; then
  build_dir=build-ci
  config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAN_SANITIZE=ON -DTOLVAN_WERROR=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build_dir=build
  config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi

# The public spectra sit beside the repository; another place can be named in the environment.
if [ -n "${TOLVAN_SHARED_DATA_DIR:-}" ]; then
  config+=(-DTOLVAN_SHARED_DATA_DIR="$TOLVAN_SHARED_DATA_DIR")
fi

# ccache keeps what it compiled between runs on this machine; paths inside the repository
# are hashed relative to it, so another clone of the same code finds the same objects.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

cmake -S . -B "$build_dir" -G Ninja "${config[@]}"
# The rules unity builds impose, before the build spends its time: no file-local name twice in
# a target, and the files changed since the last commit compile on their own (a merge of a
# branch counts as one commit; TOLVAN_CHECK_SINCE names another starting point).
if [ "${CI:-}" = "true" ]; then
  scripts/check_unity_rules.py "$build_dir"
fi
cmake --build "$build_dir"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
