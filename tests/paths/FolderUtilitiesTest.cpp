/*
 * Checks the folder helpers against real folders on disk, the process error mode and the shell's
 * folder lookup. Most tests run a table of inputs through a helper and compare the exact string or
 * flag returned, so a kept or dropped trailing backslash counts as a difference. The paths come
 * from a scratch tree that the fixture builds before each test.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include "paths/ExistingDir.h"
#include "paths/FolderExists.h"
#include "paths/SpecialFolder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/TestFiles.h"

namespace {

class FolderUtilitiesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The tables append "\\" to these paths and also expect them back unchanged, so they must
    // carry no trailing backslash.
    data_ = scratch_.MakeFolder("Data");
    fonts_ = scratch_.MakeFolder("Data\\Fonts");
    file_ = scratch_.MakeFile("Data\\file.txt", "x");
  }

  ScratchFolder scratch_;
  std::string data_, fonts_, file_;
};

}  // namespace

TEST_F(FolderUtilitiesTest, SafeDirectoryExistsRestoresTheErrorMode) {
  const UINT original = GetErrorMode();
  // The mode is nonzero, so a helper that left 0 behind would fail the check in the loop.
  const UINT mode = SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;
  SetErrorMode(mode);
  struct Case {
    std::string dir;
    bool exists;
  } const cases[] = {
      {"", false},
      {data_, true},
      {data_ + "\\", true},
      {file_, false},
      {data_ + "\\missing", false},
      {data_ + "\\missing\\deeper\\", false},
      {"C:\\", true},
      {"C:", true},  // the drive's current folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeDirectoryExists(c.dir), c.exists) << c.dir;
    EXPECT_EQ(GetErrorMode(), mode) << c.dir;
  }
  // The error mode belongs to the whole process, so later tests would inherit it. The EXPECT
  // checks above don't return early, so a mismatch still reaches this line.
  SetErrorMode(original);
}

TEST_F(FolderUtilitiesTest, JoinExistingDir) {
  struct Case {
    std::string base, sub, result;
  } const cases[] = {
      {data_ + "\\", "\\Fonts", fonts_},
      {data_, "Fonts", fonts_},
      {data_, "Fonts\\", fonts_},
      {data_ + "\\", "", data_},
      {data_, "Missing", ""},
      {data_, "file.txt", ""},
      {"", "Fonts", ""},
      {"", "", ""},
      {"C:\\", "", "C:"},
  };
  // "Data\" with "\Fonts" must give one backslash between the parts. An empty base gives "" even
  // with a sub-folder.
  for (const Case& c : cases)
    EXPECT_EQ(JoinExistingDir(c.base, c.sub), c.result) << c.base << " + " << c.sub;
}

TEST_F(FolderUtilitiesTest, ExistingDirAndExistingDirOr) {
  struct Case {
    std::string candidate, result;
  } const cases[] = {
      {data_, data_},
      {data_ + "\\", data_},
      {data_ + "\\\\", data_ + "\\"},  // one backslash removed; still the folder
      {"C:\\", "C:"},
      {data_ + "\\Missing\\", ""},
      {file_, ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExistingDir(c.candidate), c.result) << c.candidate;
    const std::string fallback = "D:\\Old\\";  // taken as it is, never tested or trimmed
    EXPECT_EQ(ExistingDirOr(fallback, c.candidate), c.result.empty() ? fallback : c.result)
        << c.candidate;
  }
}

TEST_F(FolderUtilitiesTest, GetSpecialFolder) {
  const std::string programFiles = GetSpecialFolder(CSIDL_PROGRAM_FILES);
  EXPECT_FALSE(programFiles.empty());
  EXPECT_TRUE(SafeDirectoryExists(programFiles)) << programFiles;
  EXPECT_EQ(GetSpecialFolder(0x7E), "");  // no such CSIDL
}

TEST_F(FolderUtilitiesTest, GetSpecialFolderNeverCreatesTheFolder) {
  // Redirects HKEY_CURRENT_USER while it lives, so it must exist before the setting below is
  // written.
  const ScratchUserKey userKey;
  const std::string templates = scratch_ / "Templates";
  SetStoredText("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                "Templates", templates);
  EXPECT_EQ(GetSpecialFolder(CSIDL_TEMPLATES), "");
  // An empty result alone would not show that the lookup left the disk untouched.
  EXPECT_FALSE(PathExists(templates));
  // The same lookup once the folder is there: the shell did read the setting above.
  scratch_.MakeFolder("Templates");
  EXPECT_EQ(GetSpecialFolder(CSIDL_TEMPLATES), templates);
}
