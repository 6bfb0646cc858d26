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

// The saved file is still the same file to others: its attributes stay, and the
// temporary files of earlier killed saves go, but never one that a process holds open.
TEST_F(ResetToolTest, TheSavedFileKeepsItsAttributesAndNoTemporaryFileOfAKilledSaveStays) {
  const std::string abandoned = "BST_UpdateInfo.ini.1f4-0-0.tmp";
  const std::string held = "BST_UpdateInfo.ini.2a8-3-1.tmp";
  const std::string notOurs[] = {"BST_UpdateInfo.ini.backup.tmp", "Other.ini.1f4-0-0.tmp"};
  constexpr DWORD kHiddenSystemArchive = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  struct Case {
    const char* name;
    DWORD attributes;                   // of the target before; 0: left as written
    std::vector<std::string> left;      // temporary-looking files in the folder before
    const std::string* heldOpen;        // one of them held open by this process
    std::vector<std::string> entries;   // the folder afterwards
  } const cases[] = {
      {"hidden, system and archive", kHiddenSystemArchive, {}, nullptr, {"BST_UpdateInfo.ini"}},
      {"a killed save's temporary file", 0, {abandoned, notOurs[0], notOurs[1]}, nullptr,
       {"BST_UpdateInfo.ini", notOurs[0], notOurs[1]}},
      {"a temporary file held open", kHiddenSystemArchive, {abandoned, held}, &held,
       {"BST_UpdateInfo.ini", held}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFolders(kUpdates);
    WriteBytes(kStateFile, Fixture("other_sections_kept.ini"));
    if (c.attributes) {
      ASSERT_TRUE(SetFileAttributesA(kStateFile.c_str(), c.attributes));
    }
    const DWORD attributesBefore = GetFileAttributesA(kStateFile.c_str());
    for (const std::string& name : c.left) WriteBytes(kUpdates + "\\" + name, Fixture("other_sections_kept.ini"));
    FileHandle holder;
    if (c.heldOpen)
      holder.reset(CreateFileA((kUpdates + "\\" + *c.heldOpen).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr));

    const ProcessResult run = RunTool();
    holder.reset();

    ASSERT_TRUE(Started(run));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(ReadBytes(kStateFile), Fixture("other_sections_kept.expected"));
    EXPECT_EQ(GetFileAttributesA(kStateFile.c_str()), attributesBefore);
    std::vector<std::string> expected = c.entries;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(kUpdates), expected);
    RemoveTree(kUpdates);
  }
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

// Started from drive E:, the tool writes C:'s updates folder when there is one, and
// only otherwise the same folder on its own drive. Started through "\\?\E:\", Windows
// gives the tool its path in that form; Wine drops the prefix, so only Windows tells that
// row from a plain start (tests/update reads the prefixed form through a seam).
TEST_F(ResetToolTest, FromItsOwnDriveTheFolderOnCStillWins) {
  const std::string eUpdates = UpdatesOn('E');
  const std::string eStateFile = StateFileOn('E');
  const std::string pending = Fixture("other_sections_kept.ini");
  const std::string reset = Fixture("other_sections_kept.expected");
  ASSERT_NE(pending, reset);
  const std::string plain = "E:\\ResetPendingUpdate.exe";
  const std::string longPath = "\\\\?\\E:\\ResetPendingUpdate.exe";
  struct Case {
    const char* name;
    std::string start;
    std::optional<std::string> onC, onE;  // the state file there before; no value: no folder
    std::string cAfter, eAfter;           // "" for no file
  } const cases[] = {
      {"folder on E: only, no file yet", plain, std::nullopt, "", "", kResetState},
      {"folders on C: and E:", plain, pending, pending, reset, pending},
      {"folder on C: without a file, file on E:", plain, "", pending, kResetState, pending},
      {"started through \\\\?\\E:, folder and file on E: only", longPath, std::nullopt, pending, "", reset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [folder, state] : {std::pair{kUpdates, c.onC}, std::pair{eUpdates, c.onE}}) {
      if (!state) continue;
      MakeFolders(folder);
      if (!state->empty()) WriteBytes(folder + "\\BST_UpdateInfo.ini", *state);
    }
    ASSERT_TRUE(CopyFileA(tool_.c_str(), "E:\\ResetPendingUpdate.exe", FALSE));
    const ProcessResult run = RunProcess(c.start);
    ASSERT_TRUE(Started(run));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(ReadBytes(kStateFile), c.cAfter);
    EXPECT_EQ(PathExists(kProductData), c.onC.has_value()) << "nothing is created on C:";
    EXPECT_EQ(ReadBytes(eStateFile), c.eAfter);
    RemoveTree(kProductData);
    RemoveTree(kDriveE);
  }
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

TEST_F(ResetToolTest, FileThatCannotBeReadIsLeftAlone) {
  MakeFolders(kUpdates);
  const std::string original = Fixture("other_sections_kept.ini");
  WriteBytes(kStateFile, original);
  // Another process writing the file: the tool must not read it half-changed.
  FileHandle writer(CreateFileA(kStateFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  const ProcessResult run = RunTool();
  writer.reset();
  ASSERT_TRUE(Started(run));
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(ReadBytes(kStateFile), original);
  EXPECT_EQ(FolderEntries(kUpdates), std::vector<std::string>{"BST_UpdateInfo.ini"});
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

TEST_F(ResetToolTest, StartupFailureFinalisesStartedModulesAndSkipsTheReset) {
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

  struct Case {
    const char* mode;
    DWORD exitCode;
    bool forAccessViolation;  // the code stands for the fault being an access violation
  } const cases[] = {{"throw", 217, false}, {"access-violation", 216, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    MakeFolders(kUpdates);
    WriteBytes(kStateFile, Fixture("other_sections_kept.ini"));
    DeleteFileA(trace.c_str());

    const ProcessResult run = RunProcess(Quoted(probe) + " " + c.mode + " " + Quoted(trace));
    ASSERT_TRUE(Started(run));
    if (c.forAccessViolation) {
      ExpectAccessViolationExitCode(run.exitCode, c.exitCode);
    } else {
      EXPECT_EQ(run.exitCode, c.exitCode);
    }
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, "Error");
    // The box names the code the process ends with.
    EXPECT_TRUE(std::regex_match(run.boxes[0].text,
                                 std::regex("Runtime error " + std::to_string(run.exitCode) + " at [0-9A-F]{8}")))
        << run.boxes[0].text;
    EXPECT_EQ(ReadBytes(trace), expectedTrace);
    EXPECT_EQ(ReadBytes(kStateFile), Fixture("other_sections_kept.ini")) << "the reset must not run";
    RemoveTree(kUpdates);
  }
}
