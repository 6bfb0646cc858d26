#!/usr/bin/env bash
# The guard against SCOPED_TRACE (scripts/check-no-scoped-trace.sh) on scratch source trees
# of one file each (and a CMakeCache.txt where a row gives one): a guard that passes
# everything would pass the real tree too.
# usage: no_scoped_trace_test.sh <check script> <scratch folder>
set -u
check="$1"
scratch="$2"
failures=0

# file | its line | verdict: pass, or fail with the file named in the output | a further
# empty file. Each tree also holds a clean app/Main.cpp.
cases=(
  'tests/ini/IniTextTest.cpp|    SCOPED_TRACE(c.name);|fail'
  'tests/ini/IniTextTest.cpp|SCOPED_TRACE ("first look-ups");|fail'
  'bench/IniBench.cpp|  SCOPED_TRACE(size);|fail'
  'fuzz/IniFuzz.cc|SCOPED_TRACE(input);|fail'
  'ini/IniText.cpp|SCOPED_TRACE(name);|fail'
  'tests/menus/Helpers.h|#define ROW(name) SCOPED_TRACE(name)|fail'
  'tests/menus/XPMenuTest.cpp|const ::testing::ScopedTrace trace(__FILE__, __LINE__, c.name);|fail'
  'tests/menus/XPMenuTest.cpp|testing::ScopedTrace trace("a", 1, "b");|fail'
  'tests/menus/XPMenuTest.cpp|x = 1; SCOPED_TRACE(c.name);  // named|fail'
  'tests/ini/IniTextTest.cpp|    EXPECT_EQ(Resave(c.input), c.expected) << c.name;|pass'
  'tests/ini/IniTextTest.cpp|    // Named in the message, not by SCOPED_TRACE(c.name): it crashed the emulated run.|pass'
  'tests/ini/IniTextTest.cpp|/* SCOPED_TRACE(c.name) was here */|pass'
  'tests/ini/IniTextTest.cpp|    EXPECT_TRUE(ok) << c.name;  // not SCOPED_TRACE(c.name)|pass'
  'tests/ini/IniTextTest.cpp|int MY_SCOPED_TRACE_COUNT = 0; int ScopedTraces = 0;|pass'
  'build/win64/_deps/gtest.h|#define SCOPED_TRACE(message) ::testing::ScopedTrace t(message)|pass'
  'out/win32/gen/Thing.cpp|SCOPED_TRACE(c.name);|pass|out/win32/CMakeCache.txt'
  'out/win32/gen/Thing.cpp|SCOPED_TRACE(c.name);|fail'
  'tests/build/Thing.cpp|SCOPED_TRACE(c.name);|fail'
  'tests/test-bed-experiment/exp_gtest.cpp|    SCOPED_TRACE(std::string(who));|pass'
  'docs/test-bed-experiment/exp_gtest.cpp|    SCOPED_TRACE(std::string(who));|fail'
)

tree="$scratch/tree"
. "$(dirname "$(realpath "$0")")/guard-cases.sh"
clean_main() {
  mkdir -p "$1/app"
  printf 'int main() { return 0; }\n' >"$1/app/Main.cpp"
}
run_guard_cases "$check" "$tree" clean_main "${cases[@]}"

# A root that is not there, that is empty, or whose only source sits in a build tree fails:
# the guard read nothing.
rm -rf "$tree"
mkdir -p "$tree/build/win64" "$tree/docs"
printf 'SCOPED_TRACE(c.name);\n' >"$tree/build/win64/Thing.cpp"
printf 'Not SCOPED_TRACE.\n' >"$tree/docs/Notes.md"
for root in "$scratch/no-such-tree" "$tree"; do
  if output="$("$check" "$root" 2>&1)"; then
    echo "FAIL: $root, with no source, passed:"
    echo "$output"
    failures=$((failures + 1))
  fi
done
rm -rf "$tree"

[ $failures -eq 0 ] && echo "ok: ${#cases[@]} cases and the empty trees"
[ $failures -eq 0 ]
