#!/usr/bin/env bash
# A room's testing header (<Something>Testing.h) hands tests the table of calls that
# the room lets them replace. Were a product file to include it, the product could swap
# the system's calls itself, and a narrow header would spread the seam to every file
# that includes it. So only tests, benchmarks and fuzz targets include one, and, in the
# product, the room's own sources: a .cpp beside it, which defines the seam or reads its
# table. Build trees under the sources are not the product.
#   usage: check-testing-headers.sh <source dir>
set -eu
root="${1%/}"
status=0

while IFS= read -r -d '' file; do
  rel="${file#"$root"/}"
  while IFS= read -r header; do
    # A bare name is looked up beside the including file first; the project writes
    # paths from the source root. Any other spelling ("../") matches no definer and fails.
    case "$header" in
      */*) included="$header" ;;
      *) included="$(dirname "$rel")/$header" ;;
    esac
    room="$(dirname "$included")"
    if [ "$(dirname "$rel")" != "$room" ] || [ "${rel%.cpp}" = "$rel" ]; then
      echo "FAIL: $rel includes $header; only tests and the .cpp files of $room/ may include it"
      status=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*Testing\.h)[>"].*/\1/p' "$file")
done < <(find "$root" -mindepth 1 \
  \( -path "$root/tests" -o -path "$root/bench" -o -path "$root/fuzz" -o -path "$root/build*" -o -name '.*' \) -prune \
  -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' -o -name '*.rc' \) -print0)

[ $status -eq 0 ] && echo "ok: only tests and a room's own .cpp files include its testing header"
exit $status
