#pragma once

#include <gtest/gtest.h>

// Ends a test row as skipped, saying what it left unchecked and why, unless one of its
// checks failed already: a failure stays a failure. The row runs as a CTest entry of its
// own (skipping_row, tests/CMakeLists.txt; or a program of that one row), which the line
// printed here marks skipped; the entry's name says what it needs.
#define SKIP_UNCHECKED(what)                                    \
  do {                                                          \
    if (::testing::Test::HasFailure()) return;                  \
    GTEST_SKIP() << "Unchecked here: " << what;                 \
  } while (0)
