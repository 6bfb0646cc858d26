// The real ResetPendingUpdate.exe, started inside the test prefix.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/ToolModules.h"
#include "handles/KernelHandles.h"
#include "runtime/ExitCodes.h"
#include "tests/support/HardwareFault.h"
#include "tests/support/ProductGround.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrefix.h"
#include "tests/support/ToolProcess.h"

namespace {

const std::string kDriveE = "E:\\ProgramData";

class ResetToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    RequireTestPrefix();
    tool_ = PathFromEnvironment("RESET_TOOL_EXE");
    ASSERT_FALSE(tool_.empty()) << "RESET_TOOL_EXE is set by CTest";
    RemoveTree(kProductData);
    RemoveTree(kDriveE);
    RemoveTree("E:\\ResetPendingUpdate.exe");
  }
  void TearDown() override {
    RemoveTree(kProductData);
    RemoveTree(kDriveE);
    RemoveTree("E:\\ResetPendingUpdate.exe");
  }

  ProcessResult RunTool(const std::string& arguments = "", const RunOptions& options = {}) {
    return RunProcess(Quoted(tool_) + (arguments.empty() ? "" : " " + arguments), options);
  }

  void ExpectStartupFailure(const char* mode, DWORD exitCode);

  std::string tool_;
};

}  // namespace

TEST_F(ResetToolTest, CreatesTheFortyFourByteFileWhenOnlyTheFolderExists) {
  MakeFolders(kUpdates);
  const ProcessResult run = RunTool();
  ASSERT_TRUE(Started(run));
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(ReadBytes(kStateFile), kResetState);
}

// The file on disk is saved through the text rules (tests/ini/IniTextTest.cpp holds them
// case by case), and names match as the tool's store folds them: the file of a person who
// edited it by hand, with a preamble, comments, blanks and lower-case names.
TEST_F(ResetToolTest, SavesAnExistingFileByTheTextRules) {
  MakeFolders(kUpdates);
  const std::string input = Fixture("hand_edited.ini");
  ASSERT_FALSE(input.empty());
  WriteBytes(kStateFile, input);
  const ProcessResult run = RunTool();
  ASSERT_TRUE(Started(run));
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(ReadBytes(kStateFile), Fixture("hand_edited.expected"));
  EXPECT_EQ(FolderEntries(kUpdates), std::vector<std::string>{"BST_UpdateInfo.ini"}) << "no temporary file left";
}

TEST_F(ResetToolTest, SecondRunAndArgumentsChangeNothing) {
  MakeFolders(kUpdates);
  WriteBytes(kStateFile, Fixture("other_sections_kept.ini"));
  const ProcessResult first = RunTool();
  ASSERT_TRUE(Started(first));
  ASSERT_EQ(first.exitCode, 0u);
  const std::string afterFirst = ReadBytes(kStateFile);
  const ProcessResult second = RunTool("/S --force PendingFlag=1 \"C:\\other.ini\"");
  ASSERT_TRUE(Started(second));
  ASSERT_EQ(second.exitCode, 0u);
  EXPECT_EQ(ReadBytes(kStateFile), afterFirst);
  EXPECT_EQ(afterFirst, Fixture("other_sections_kept.expected"));
}

// The saved file is still the same file to others: its attributes stay. (Which temporary
// files of earlier killed saves go: tests/filereplace/SaveFaultTest.cpp.)
TEST_F(ResetToolTest, TheSavedFileKeepsItsAttributes) {
  constexpr DWORD kHiddenSystemArchive = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  MakeFolders(kUpdates);
  WriteBytes(kStateFile, Fixture("other_sections_kept.ini"));
  ASSERT_TRUE(SetFileAttributesA(kStateFile.c_str(), kHiddenSystemArchive));
  const DWORD attributesBefore = GetFileAttributesA(kStateFile.c_str());

  const ProcessResult run = RunTool();

  ASSERT_TRUE(Started(run));
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(ReadBytes(kStateFile), Fixture("other_sections_kept.expected"));
  EXPECT_EQ(GetFileAttributesA(kStateFile.c_str()), attributesBefore);
  EXPECT_EQ(FolderEntries(kUpdates), std::vector<std::string>{"BST_UpdateInfo.ini"});
}

TEST_F(ResetToolTest, WindowsProfileApiReadsTheResetRecord) {
  MakeFolders(kUpdates);
  WriteBytes(kStateFile, Fixture("other_sections_kept.ini"));
  const ProcessResult run = RunTool();
  ASSERT_TRUE(Started(run));
  ASSERT_EQ(run.exitCode, 0u);
  EXPECT_EQ(GetPrivateProfileIntA("UpdateState", "PendingFlag", 7, kStateFile.c_str()), 0u);
  char value[64] = "untouched";
  GetPrivateProfileStringA("UpdateState", "PendingFN", "default", value, sizeof value, kStateFile.c_str());
  EXPECT_STREQ(value, "");
  GetPrivateProfileStringA("Main", "Version", "", value, sizeof value, kStateFile.c_str());
  EXPECT_STREQ(value, "4.2");
}

// Started from drive E:, the tool finds the updates folder on its own drive where C: has
// none (which folder wins where, from which path: tests/update/UpdateStateTest.cpp, through
// a seam). Started through "\\?\E:\", Windows gives the tool its path in that form; Wine
// drops the prefix, so only Windows tells this run from a plain start.
TEST_F(ResetToolTest, FromItsOwnDriveItFindsTheFolderThere) {
  MakeFolders(UpdatesOn('E'));
  WriteBytes(StateFileOn('E'), Fixture("other_sections_kept.ini"));
  ASSERT_TRUE(CopyFileA(tool_.c_str(), "E:\\ResetPendingUpdate.exe", FALSE));
  const ProcessResult run = RunProcess("\\\\?\\E:\\ResetPendingUpdate.exe");
  ASSERT_TRUE(Started(run));
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_FALSE(PathExists(kProductData)) << "nothing is created on C:";
  EXPECT_EQ(ReadBytes(StateFileOn('E')), Fixture("other_sections_kept.expected"));
}

TEST_F(ResetToolTest, WithoutAnUpdatesFolderNothingIsCreated) {
  MakeFolders(kProductData);  // the parent alone is not enough
  ASSERT_TRUE(CopyFileA(tool_.c_str(), "E:\\ResetPendingUpdate.exe", FALSE));
  const ProcessResult fromE = RunProcess("E:\\ResetPendingUpdate.exe");
  ASSERT_TRUE(Started(fromE));
  EXPECT_EQ(fromE.exitCode, 0u);
  const ProcessResult fromItsFolder = RunTool();
  ASSERT_TRUE(Started(fromItsFolder));
  EXPECT_EQ(fromItsFolder.exitCode, 0u);
  EXPECT_TRUE(FolderEntries(kProductData).empty());
  EXPECT_FALSE(PathExists(kDriveE));
}

// What only the real start shows of a file that cannot be saved: the box, its text and
// the exit code, with the file as it was. Which targets cannot be saved, and that each
// fails before any temporary file is made: tests/filereplace/SaveFaultTest.cpp.
TEST_F(ResetToolTest, UnwritableFileGivesTheApplicationErrorBoxAndStaysIntact) {
  ASSERT_TRUE(HasDisplay()) << "message boxes are read back from real windows: the wine_session "
                               "fixture gives a display";
  const std::string original = Fixture("other_sections_kept.ini");
  MakeFolders(kUpdates);
  WriteBytes(kStateFile, original);
  ASSERT_TRUE(SetFileAttributesA(kStateFile.c_str(), FILE_ATTRIBUTE_READONLY));

  // Given an error handle too, as a script's redirection: a person sees the box, and the
  // handle gets nothing.
  const ProcessResult run = RunTool("", {.errorHandle = ErrorHandle::Pipe});

  ASSERT_TRUE(Started(run));
  EXPECT_EQ(run.exitCode, 1u);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "Application Error");
  EXPECT_TRUE(std::regex_match(run.boxes[0].text,
                               std::regex("Exception EFCreateError in module ResetPendingUpdate\\.exe at [0-9A-F]{8}\\.\r\n"
                                          "Cannot create file C:\\\\ProgramData\\\\Tallowmere\\\\Updates\\\\"
                                          "BST_UpdateInfo\\.ini\\.\r\n")))
      << run.boxes[0].text;
  EXPECT_EQ(run.errorOutput, "");
  EXPECT_EQ(ReadBytes(kStateFile), original);
  EXPECT_EQ(FolderEntries(kUpdates), std::vector<std::string>{"BST_UpdateInfo.ini"}) << "no temporary file left";
}

// A start-up that fails with `mode` (StartupProbeMain.cpp) ends with `exitCode` and the
// run time's box naming it; the modules started are finalised and the reset never runs.
void ResetToolTest::ExpectStartupFailure(const char* mode, DWORD exitCode) {
  ASSERT_TRUE(HasDisplay()) << "the wine_session fixture gives a display";
  const std::string probe = PathFromEnvironment("RESET_TOOL_PROBE_EXE");
  const ScratchFolder scratch;
  const std::string trace = scratch / "startup-probe-trace.txt";

  // Every module before the update-state one starts, then the probe; on its failure the
  // probe and those modules are finalised, last first.
  std::string expectedTrace;
  std::vector<std::string> started;
  for (const ModuleEntry& module : ToolModules()) {
    if (std::string(module.name) == "UpdateState") break;
    started.push_back(module.name);
    expectedTrace += "initialize " + started.back() + "\r\n";
  }
  expectedTrace += "initialize StartupProbe\r\nfinalize StartupProbe\r\n";
  for (auto name = started.rbegin(); name != started.rend(); ++name) expectedTrace += "finalize " + *name + "\r\n";

  MakeFolders(kUpdates);
  WriteBytes(kStateFile, Fixture("other_sections_kept.ini"));
  const ProcessResult run = RunProcess(Quoted(probe) + " " + mode + " " + Quoted(trace));
  ASSERT_TRUE(Started(run));
  EXPECT_EQ(run.exitCode, exitCode);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "Error");
  EXPECT_TRUE(std::regex_match(run.boxes[0].text,
                               std::regex("Runtime error " + std::to_string(exitCode) + " at [0-9A-F]{8}")))
      << run.boxes[0].text;
  EXPECT_EQ(ReadBytes(trace), expectedTrace);
  EXPECT_EQ(ReadBytes(kStateFile), Fixture("other_sections_kept.ini")) << "the reset must not run";
}

TEST_F(ResetToolTest, StartupFailureFinalisesStartedModulesAndSkipsTheReset) {
  ExpectStartupFailure("throw", kExitRuntimeErrorObject);
}

// Its own CTest entry: skipped where a null write is not an access violation.
TEST_F(ResetToolTest, AccessViolationAtStartUp) {
  ExpectStartupFailure("access-violation", NullWriteExitCode());
  SKIP_UNLESS_NULL_WRITE_IS_ACCESS_VIOLATION();
}
