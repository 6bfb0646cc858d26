#!/usr/bin/env bash
# Installs what is missing, builds the three presets (host, win32, win64) and runs every
# test: the portable core natively, everything else under Wine on a private X display
# (CTest's wine_session fixture starts it).
set -eu
cd "$(dirname "$(realpath "$0")")"
scripts/install-deps.sh
jobs=$(nproc)
for preset in host win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
ctest --preset host -j "$jobs"
# The 32-bit build cannot run here; check what ships from it.
ctest --test-dir build/win32 -L packaging
ctest --preset win64
