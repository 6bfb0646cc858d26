#!/usr/bin/env bash
# The guard of the testing headers and seams (scripts/check-testing-headers.sh) on scratch
# source trees of one file each (and a CMakeCache.txt where a row gives one): a guard that
# passes everything would pass the real tree too.
# usage: testing_headers_test.sh <check script> <scratch folder>
set -u
check="$1"
scratch="$2"
failures=0

# file | its line | verdict: pass, or fail with the file named in the output | a further
# empty file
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
  # Every kind of C++ file is read; only sources are a room's own.
  'menus/Thing.cc|#include "menus/ThingTesting.h"|pass'
  'menus/Thing.cxx|#include "menus/ThingTesting.h"|pass'
  'app/Main.cc|#include "menus/ThingTesting.h"|fail'
  'app/Main.cxx|#include "menus/ThingTesting.h"|fail'
  'menus/Thing.inl|#include "menus/ThingTesting.h"|fail'
  'menus/Thing.ipp|#include "menus/ThingTesting.h"|fail'
  'menus/Thing.hh|#include "menus/ThingTesting.h"|fail'
  # Build trees are build/ at the root and folders CMake configured, not names like them.
  'out/win32/Thing.cpp|#include "menus/ThingTesting.h"|pass|out/win32/CMakeCache.txt'
  'out/win32/Thing.cpp|#include "menus/ThingTesting.h"|fail'
  'buildtools/Gen.cpp|#include "menus/ThingTesting.h"|fail'
  'app/build/Main.cpp|#include "menus/ThingTesting.h"|fail'
  # A seam is defined in its room and declared in its testing header; tests replace it.
  'menus/Thing.cpp|constinit TestSeam<ThingCalls> ThingSeam(kSystemCalls);|pass'
  'menus/Thing.cpp|TestSeam<ThingCalls>& Seam() { static TestSeam<ThingCalls> seam(kSystem); return seam; }|pass'
  'menus/ThingTesting.h|extern TestSeam<ThingCalls> ThingSeam;|pass'
  'core/TestSeam.h|template <class C> class ScopedSeamOverride { TestSeam<C>& seam_; };|pass'
  'tests/menus/ThingTest.cpp|const ScopedSeamOverride<ThingCalls> quiet(ThingSeam, kQuiet);|pass'
  'app/Main.cpp|// tests swap the table through ScopedSeamOverride and TestSeam<Calls>|pass'
  'app/Main.cpp|OldTestSeam<int> unrelated; int ScopedSeamOverrides = 0;|pass'
  'menus/Thing.h|extern TestSeam<ThingCalls> ThingSeam;|fail'
  'menus/Thing.inl|TestSeam<ThingCalls> ThingSeam(kSystemCalls);|fail'
  'app/Main.cpp|static TestSeam <MainCalls> g_seam(kSystemCalls);|fail'
  'menus/demo/Demo.cpp|TestSeam<ThingCalls>& seam = ThingSeam;|fail'
  'menus/Thing.cpp|const ScopedSeamOverride<ThingCalls> quiet(ThingSeam, kQuiet);|fail'
  'app/Main.cpp|ScopedSeamOverride quiet(ThingSeam, kQuiet);|fail'
)

tree="$scratch/tree"
. "$(dirname "$(realpath "$0")")/guard-cases.sh"
testing_header() {
  mkdir -p "$1/menus"
  printf '#pragma once\n' >"$1/menus/ThingTesting.h"
}
run_guard_cases "$check" "$tree" testing_header "${cases[@]}"

# A root that is not there, or holds no product source, fails: the guard read nothing.
rm -rf "$tree"
mkdir -p "$tree/tests/menus" "$tree/build/win64" "$tree/menus"
printf '#include "menus/ThingTesting.h"\n' >"$tree/tests/menus/ThingTest.cpp"
printf '#include "menus/ThingTesting.h"\n' >"$tree/build/win64/Thing.cpp"
for root in "$scratch/no-such-tree" "$tree"; do
  if output="$("$check" "$root" 2>&1)"; then
    echo "FAIL: $root, with no product source, passed:"
    echo "$output"
    failures=$((failures + 1))
  fi
done
printf '#pragma once\n' >"$tree/menus/ThingTesting.h"
if ! output="$("$check" "$tree" 2>&1)"; then
  echo "FAIL: a tree whose one product file is clean was refused:"
  echo "$output"
  failures=$((failures + 1))
fi
rm -rf "$tree"

[ $failures -eq 0 ] && echo "ok: ${#cases[@]} cases and the empty trees"
[ $failures -eq 0 ]
