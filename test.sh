#!/usr/bin/env bash
# Installs what is missing, builds the presets and runs every test. Which presets, in
# what order, what each test preset runs and why win32-clang is built only: docs/TESTING.md.
set -eu
cd "$(dirname "$(realpath "$0")")"
scripts/install-deps.sh
jobs=$(nproc)
for preset in host host-sanitize win32 win64 win64-clang win32-clang; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
ctest --preset host -j "$jobs"
ctest --preset host-sanitize -j "$jobs"
ctest --preset win64
# The same suite built by the second compiler, and clang-tidy from its compile commands.
ctest --preset win64-clang
# The shipped 32-bit build: every test again, under the 32-bit Wine that qemu-i386 runs.
ctest --preset win32
