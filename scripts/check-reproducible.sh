#!/usr/bin/env bash
# Checks that a released executable does not depend on where it was built: copies the
# sources into another folder, builds the target there from a clean build folder of
# another name, with the same toolchain and build type, and compares the bytes.
#   usage: check-reproducible.sh <source-folder> <build-folder> <target> <executable>
#          <toolchain file, relative to the sources> <build type>
set -eu
source="$(realpath "$1")"
build="$(realpath "$2")"
target="$3"
exe="$(realpath "$4")"
toolchain="$5"
build_type="$6"
work="$(mktemp -d "${TMPDIR:-/tmp}/reproducible-check-XXXXXX")"
trap 'rm -rf "$work"' EXIT

copy="$work/a/different/source/folder"
second_build="$work/another-build"
mkdir -p "$copy"
tar -C "$source" --exclude=./build --exclude=./.git --exclude=./.wine-run -cf - . | tar -C "$copy" -xf -
cmake -S "$copy" -B "$second_build" -DCMAKE_TOOLCHAIN_FILE="$copy/$toolchain" \
  -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$second_build" -j 2 --target "$target" >/dev/null
second="$second_build/${exe#"$build"/}"

status=0
# Resource strings are UTF-16.
texts="$(strings -a "$exe"; strings -a -el "$exe")"
for folder in "$source" "$build"; do
  if grep -qF "$folder" <<<"$texts"; then
    echo "FAIL: $exe holds the path $folder"
    status=1
  fi
done
if ! cmp -s "$exe" "$second"; then
  echo "FAIL: $exe and the same target built from $copy differ in" \
       "$(cmp -l "$exe" "$second" | wc -l) bytes, the first at these offsets:"
  cmp -l "$exe" "$second" | head -n 8 | awk '{printf "  0x%x\n", $1 - 1}'
  status=1
fi
[ $status -eq 0 ] && echo "ok: $exe is the same, byte for byte, when built elsewhere" \
  "(SHA-256 $(sha256sum <"$exe" | cut -c1-64))"
exit $status
