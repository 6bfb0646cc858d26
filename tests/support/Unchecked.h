#pragma once

#include <gtest/gtest.h>

#include <iostream>

// Ends a test row as skipped, saying what it left unchecked and why, unless one of its
// checks failed already: a failure stays a failure. The row runs as a CTest entry of its
// own (skipping_row, tests/CMakeLists.txt; or a program of that one row), which the line
// printed here marks skipped; the entry's name says what it needs.
//
// Not GTEST_SKIP: a skip is recorded through GoogleTest's per-thread storage, which under
// the emulated 32-bit Wine crashes the process at random once another thread has run
// (docs/TEST-BED.md); measured: every entry that skipped so ended in a segfault there.
// The entry holds this one row, so CTest's SKIP_REGULAR_EXPRESSION on the line is the skip.
#define SKIP_UNCHECKED(what)                                    \
  do {                                                          \
    if (::testing::Test::HasFailure()) return;                  \
    std::cout << "Unchecked here: " << what << std::endl;       \
    return;                                                     \
  } while (0)
