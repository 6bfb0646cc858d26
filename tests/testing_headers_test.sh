#!/usr/bin/env bash
# The guard of the testing headers (scripts/check-testing-headers.sh) on scratch source
# trees of one file each: a guard that passes everything would pass the real tree too.
# usage: testing_headers_test.sh <check script> <scratch folder>
set -u
check="$1"
scratch="$2"
failures=0

# file | its include line | verdict: pass, or fail with the file named in the output
cases=(
  'menus/Thing.cpp|#include "menus/ThingTesting.h"|pass'
  'menus/Thing.cpp|#include "ThingTesting.h"|pass'
  'tests/menus/ThingTest.cpp|#include "menus/ThingTesting.h"|pass'
  'tests/classlib/Surface.h|#include "menus/ThingTesting.h"|pass'
  'bench/ThingBench.cpp|#include "menus/ThingTesting.h"|pass'
  'fuzz/ThingFuzz.cpp|#include "menus/ThingTesting.h"|pass'
  'build/win64/generated/Thing.cpp|#include "menus/ThingTesting.h"|pass'
  'app/Main.cpp|// #include "menus/ThingTesting.h" was here once|pass'
  'app/Main.cpp|#include "menus/Thing.h"|pass'
  'menus/Other.cpp|#include "menus/ThingTesting.h"|pass'
  'menus/Thing.h|#include "menus/ThingTesting.h"|fail'
  'menus/OtherTesting.h|#include "menus/ThingTesting.h"|fail'
  'app/Main.cpp|#include "menus/ThingTesting.h"|fail'
  'app/Main.cpp|  #  include  <menus/ThingTesting.h>|fail'
  'menus/demo/Demo.cpp|#include "menus/ThingTesting.h"|fail'
  'menus/demo/Demo.cpp|#include "../ThingTesting.h"|fail'
  'classlib/Thing.cpp|#include "menus/ThingTesting.h"|fail'
  'menus/Thing.c|#include "menus/ThingTesting.h"|fail'
  'testsuite/Thing.cpp|#include "menus/ThingTesting.h"|fail'
)

for entry in "${cases[@]}"; do
  IFS='|' read -r file line verdict <<<"$entry"
  tree="$scratch/tree"
  rm -rf "$tree"
  mkdir -p "$tree/menus" "$(dirname "$tree/$file")"
  printf '#pragma once\n' >"$tree/menus/ThingTesting.h"
  printf '%s\n' "$line" >>"$tree/$file"
  output="$("$check" "$tree" 2>&1)"
  status=$?
  if [ "$verdict" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL: $file with '$line' was refused:"
    echo "$output"
    failures=$((failures + 1))
  elif [ "$verdict" = fail ] && { [ $status -eq 0 ] || ! grep -qF "FAIL: $file includes" <<<"$output"; }; then
    echo "FAIL: $file with '$line' got through, or its failure does not name it (status $status):"
    echo "$output"
    failures=$((failures + 1))
  fi
done
rm -rf "$scratch/tree"

[ $failures -eq 0 ] && echo "ok: ${#cases[@]} cases"
[ $failures -eq 0 ]
