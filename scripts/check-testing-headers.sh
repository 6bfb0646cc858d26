#!/usr/bin/env bash
# A room's testing header (<Something>Testing.h) hands tests the table of calls that
# the room lets them replace. Were a product file to include it, the product could swap
# the system's calls itself, and a narrow header would spread the seam to every file
# that includes it. So, in the product (everything but tests/, bench/, fuzz/, docs/, dot folders
# and build trees: build/ at the root and any folder holding a CMakeCache.txt):
# - a testing header is included only by the C++ sources (.cpp, .cc, .cxx) of its own
#   folder, which define the seam or read its table;
# - `TestSeam<` appears only in core/TestSeam.h, in a testing header (the seam's
#   declaration) and in the C++ sources of a folder that holds a testing header (the
#   room's own seam);
# - `ScopedSeamOverride`, the tests' way to replace a table, appears only in
#   core/TestSeam.h.
# Comment lines are not read. A tree with no product source at all fails: a wrong root
# must not pass as a clean one.
#   usage: check-testing-headers.sh <source dir>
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
if ! list_source_files "$root" "$list" tests bench fuzz docs; then
  echo "FAIL: could not list the sources under $root"
  exit 1
fi

is_source() { case "$1" in *.cpp | *.cc | *.cxx) return 0 ;; *) return 1 ;; esac; }

# The file's lines that are not comments, and do name the pattern.
code_naming() { grep -vE '^[[:space:]]*(//|/\*|\*)' "$2" | grep -qE "$1"; }

scanned=0
while IFS= read -r -d '' file; do
  scanned=$((scanned + 1))
  rel="${file#"$root"/}"
  folder="$(dirname "$rel")"
  while IFS= read -r header; do
    # A bare name is looked up beside the including file first; the project writes
    # paths from the source root. Any other spelling ("../") matches no definer and fails.
    case "$header" in
      */*) included="$header" ;;
      *) included="$folder/$header" ;;
    esac
    room="$(dirname "$included")"
    if [ "$folder" != "$room" ] || ! is_source "$rel"; then
      echo "FAIL: $rel includes $header; only tests and the C++ sources of $room/ may include it"
      status=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*Testing\.h)[>"].*/\1/p' "$file")

  [ "$rel" != core/TestSeam.h ] || continue
  if code_naming '(^|[^[:alnum:]_])ScopedSeamOverride([^[:alnum:]_]|$)' "$file"; then
    echo "FAIL: $rel names ScopedSeamOverride; only tests replace a seam's table"
    status=1
  fi
  if code_naming '(^|[^[:alnum:]_])TestSeam[[:space:]]*<' "$file"; then
    case "$rel" in
      *Testing.h) ;;
      *) if ! is_source "$rel" || ! compgen -G "$root/$folder/*Testing.h" >/dev/null; then
           echo "FAIL: $rel names TestSeam<>; only a testing header and its room's C++ sources may"
           status=1
         fi ;;
    esac
  fi
done <"$list"

if [ $scanned -eq 0 ]; then
  echo "FAIL: no product source under $root"
  exit 1
fi
[ $status -eq 0 ] && echo "ok: $scanned product files; testing headers and seams stay in their rooms and the tests"
exit $status
