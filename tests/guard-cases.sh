# Sourced by the guard tests (no_scoped_trace_test.sh, testing_headers_test.sh).
# run_guard_cases <check script> <tree> <make tree> <case>...: each case is
# 'file|its line|pass, or fail with the file named in the output|a further empty file'.
# For each, <tree> is made anew by the function <make tree> <tree>, the line appended to
# the file, and the check run on the tree. Counts the cases that went wrong in `failures`.
run_guard_cases() {
  local check="$1" tree="$2" make_tree="$3" entry file line verdict extra output status
  shift 3
  for entry in "$@"; do
    IFS='|' read -r file line verdict extra <<<"$entry"
    rm -rf "$tree"
    mkdir -p "$tree" "$(dirname "$tree/$file")"
    "$make_tree" "$tree"
    printf '%s\n' "$line" >>"$tree/$file"
    [ -z "$extra" ] || touch "$tree/$extra"
    output="$("$check" "$tree" 2>&1)"
    status=$?
    if [ "$verdict" = pass ] && [ $status -ne 0 ]; then
      echo "FAIL: $file with '$line' was refused:"
      echo "$output"
      failures=$((failures + 1))
    elif [ "$verdict" = fail ] && { [ $status -eq 0 ] || ! grep -qF "FAIL: $file " <<<"$output"; }; then
      echo "FAIL: $file with '$line' got through, or its failure does not name it (status $status):"
      echo "$output"
      failures=$((failures + 1))
    fi
  done
}
