// The guard of the tests that write the product's own ground.

#include "tests/support/TestPrefix.h"

#include <gtest/gtest.h>

#include "tests/support/ScratchFolder.h"

// The scratch paths differ only in what is there: nothing, a folder, then an empty file, which is
// enough because the content is not read.
TEST(TestPrefix, OnlyAMarkerFileUnderWineCounts) {
  EXPECT_TRUE(InTestPrefix()) << "the tests run in the prefix that scripts/wine-prefix.sh made";
  const ScratchFolder scratch;
  EXPECT_FALSE(InTestPrefix((scratch / "missing").c_str()));
  EXPECT_FALSE(InTestPrefix(scratch.MakeFolder("folder").c_str()));
  EXPECT_TRUE(InTestPrefix(scratch.MakeFile("marker", "").c_str()));
}

TEST(TestPrefixDeathTest, ElsewhereTheProgramEndsBeforeAnyTestRuns) {
  RequireTestPrefix();  // here it returns
  // The call runs in a child process, so its exit leaves this one running.
  EXPECT_EXIT(RequireTestPrefix("C:\\no-such-marker"), ::testing::ExitedWithCode(3),
              "Refused: .*only inside the project's test Wine prefix");
}
