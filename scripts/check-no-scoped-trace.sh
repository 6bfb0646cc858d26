#!/usr/bin/env bash
# No source names SCOPED_TRACE or testing::ScopedTrace. With mingw-w64, GoogleTest keeps
# the trace stack in Windows thread-local storage, which starts a watcher thread for each
# thread that touches it, and under the emulated 32-bit Wine (qemu-i386) that per-thread
# storage crashed the test processes at random (docs/TEST-BED.md, "Crashes of the
# emulated 32-bit run"). A test names its row in each check's message instead.
# Every C/C++ file is read but those of dot folders and build trees (build/ at the root
# and any folder holding a CMakeCache.txt) and of tests/test-bed-experiment, the program
# that shows the crash and so must use it; comments are not read. A tree with no source at
# all fails: a wrong root must not pass as a clean one.
#   usage: check-no-scoped-trace.sh <source dir>
set -eu
root="${1%/}"
status=0

if [ ! -d "$root" ]; then
  echo "FAIL: $root is not a folder"
  exit 1
fi

list="$(mktemp)"
trap 'rm -f "$list"' EXIT
. "$(dirname "$(realpath "$0")")/source-files.sh"
if ! list_source_files "$root" "$list" tests/test-bed-experiment; then
  echo "FAIL: could not list the sources under $root"
  exit 1
fi

scanned=0
while IFS= read -r -d '' file; do
  scanned=$((scanned + 1))
  # Comment lines, and comments at a line's end, are not read.
  if grep -vE '^[[:space:]]*(//|/\*|\*)' "$file" | sed 's#//.*##' |
    grep -qE '(^|[^[:alnum:]_])(SCOPED_TRACE|ScopedTrace)([^[:alnum:]_]|$)'; then
    echo "FAIL: ${file#"$root"/} uses SCOPED_TRACE or testing::ScopedTrace; name the row in the checks' messages"
    status=1
  fi
done <"$list"

if [ $scanned -eq 0 ]; then
  echo "FAIL: no source under $root"
  exit 1
fi
[ $status -eq 0 ] && echo "ok: $scanned source files; none uses SCOPED_TRACE"
exit $status
