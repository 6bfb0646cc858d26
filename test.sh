#!/usr/bin/env bash
# Installs what is missing, builds the six presets (host, host-sanitize, win32, win64,
# win64-clang, win32-clang) and runs every test: the portable core natively, once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, everything else under Wine on a private
# X display (CTest's wine_session fixture starts it), the 64-bit suite once more on the
# clang build together with clang-tidy over the product code, and the 32-bit build under
# an emulated 32-bit Wine. The 32-bit clang build is built only: what it adds is clang's
# warnings, as errors, on 32-bit sizes and pointers; its tests would run the emulated
# suite, the slowest of all, a second time.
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
