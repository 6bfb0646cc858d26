#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building and testing need and that
# are missing, and any packages named as arguments. Safe to run again: it does nothing
# when everything is there.   usage: install-deps.sh [extra package...]
set -eu

packages=(
  cmake g++ make git  # g++ brings libasan and libubsan (preset host-sanitize)
  # Windows cross-build and Wine
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64
  # the 32-bit Wine: qemu runs it from a private root (scripts/wine32-root.sh), and its
  # user32 needs the mingw-w64 zlib1.dll
  qemu-user libz-mingw-w64
  googletest
  # the order of the system calls of a save (tests/filereplace/rename_flush_order.py)
  strace
  # benchmarks of the INI store and the peers they compare with
  libbenchmark-dev libinih-dev libsimpleini-dev libiniparser-dev libboost-dev python3
  # real windows and screenshots for end-to-end tests
  xvfb xdotool imagemagick
  # fuzzing the portable core (libFuzzer, sanitizers)
  clang libclang-rt-14-dev
  # the second compiler of the Windows build (preset win64-clang) and its static analysis
  lld clang-tidy
  # the model checker of the save's protocol (tests/model)
  spin
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
