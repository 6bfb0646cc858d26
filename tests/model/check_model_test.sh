#!/usr/bin/env bash
# The model runner (check-model.sh) on tiny models of its own: a runner that passes
# everything would pass the save's model too. pan's exit code says nothing, so each way
# its summary can go wrong is a row here.
# Usage: check_model_test.sh <check-model.sh> <scratch folder>
set -u
check="$1"
scratch="$2"
failures=0

# model | expected answer | pass, or fail with the text the output must hold
cases=(
  'init { bool ok = true; assert(ok) }|holds|pass'
  'init { bool ok = false; assert(ok) }|holds|fail|FAIL: the invariants should hold'
  'init { bool ok = false; assert(ok) }|violates:ok|pass'
  'init { bool ok = false; assert(ok) }|violates:other,ok|pass'
  'init { bool ok = true; assert(ok) }|violates:ok|fail|and found none'
  'init { bool ok = true, other = false; assert(ok); assert(other) }|violates:ok|fail|only ok may break'
  # A process blocked for good is an invalid end state, never the named counterexample.
  'init { bool go = false; go }|holds|fail|FAIL: the invariants should hold'
  'init { bool go = false, ok = false; if :: skip; go :: skip; skip; assert(ok) fi }|violates:ok|fail|invalid end state'
  # A search deeper than the runner's limit is cut short: not a proof.
  'init { short n = 0; do :: n < 20000 -> n++ :: else -> break od }|holds|fail|cut short by its depth'
  'init { x = }|holds|fail|spin could not translate'
  'init { skip }|maybe|fail|expected'
)

for entry in "${cases[@]}"; do
  IFS='|' read -r model expect verdict text <<<"$entry"
  rm -rf "$scratch"
  mkdir -p "$scratch"
  printf '%s\n' "$model" >"$scratch/Tiny.pml"
  output="$(bash "$check" "$scratch/Tiny.pml" "$scratch/run" "$expect" 2>&1)"
  status=$?
  if [ "$verdict" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL: '$model' as $expect was refused:"
    echo "$output"
    failures=$((failures + 1))
  elif [ "$verdict" = fail ] && { [ $status -eq 0 ] || ! grep -qF -- "$text" <<<"$output"; }; then
    echo "FAIL: '$model' as $expect got through, or did not say '$text' (status $status):"
    echo "$output"
    failures=$((failures + 1))
  fi
done

# A compiler that fails leaves no pan to trust.
rm -rf "$scratch"
mkdir -p "$scratch"
printf 'init { skip }\n' >"$scratch/Tiny.pml"
if output="$(CC=false bash "$check" "$scratch/Tiny.pml" "$scratch/run" holds 2>&1)" ||
  ! grep -qF 'pan did not compile' <<<"$output"; then
  echo "FAIL: a failing compiler got through:"
  echo "$output"
  failures=$((failures + 1))
fi
rm -rf "$scratch"

[ $failures -eq 0 ] && echo "ok: ${#cases[@]} cases and the failing compiler"
[ $failures -eq 0 ]
