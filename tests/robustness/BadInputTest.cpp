// The real tool, inside the test prefix, given hostile input. (A start from a path beyond
// MAX_PATH is long_path_start.py: CreateProcess cannot make one.)
//
// Check: Bad input end to end
// Tried: The real tool under Wine with an update-state file, and then an override file,
// of bad bytes: 1 MiB of random bytes, random bytes with NULs, a NUL first, NULs between
// sections. The override file also gets 1 MiB folder values, a 1 MiB identifier, NULs
// inside values, and only NULs. An update-state file of 100 MiB. Registry values of 11
// types (REG_NONE to REG_QWORD and an unknown type) under Data, UpdateInfo and Paths.
// Their sizes run from 0 bytes to 1 MiB, and one run holds ten of them. The updates
// folder replaced by a file. Elsewhere: lines and headers of 64 MiB in LargeIniTest.cpp,
// in process; the registry matrix value by value in tests/paths/SysPathsTest.cpp.
// Expected: Every run ends within the time limit with exit code 0 and no box. The
// update-state file is what the text rules make of the input. The override file and the
// registry values are left as they were. No stray file. With the folder a file, nothing
// is written.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/robustness/IniReference.h"
#include "tests/support/ProductGround.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrefix.h"
#include "tests/support/ToolProcess.h"

namespace {

constexpr DWORD kTimeLimitMs = 180000;  // a hang, not slowness, is what this catches

// What the tool must leave: `input` with the pending record reset, by the plain model of
// the text rules rather than by the store under test. The model folds names as ASCII
// does, the tool by the ANSI code page; the prefix's code page (1252) folds no byte above
// 0x7F to an ASCII letter, so the record's names match the same lines in both.
std::string ExpectedReset(const std::string& input) {
  IniReference model(input);
  model.Write("UpdateState", "PendingFlag", "0");
  model.Write("UpdateState", "PendingFN", "");
  return model.Save();
}

// Sections of keys, about `size` bytes, with the pending record in the middle, as a file
// holds it before the reset (raw: no empty line ends a section) or as the tool saves it
// after.
std::string LargeIni(std::size_t size, bool reset) {
  std::string text;
  text.reserve(size + (size >> 4));
  const char* const sectionEnd = reset ? "\r\n" : "";
  const std::string pending = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n";
  std::size_t rawSize = 0;  // the raw text's size so far: both forms hold the same sections
  for (int section = 0; rawSize < size; ++section) {
    if (section == 50) {
      rawSize += pending.size();
      text.append(reset ? "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n" : pending).append(sectionEnd);
    }
    const std::size_t keysBegin = text.size();
    text += "[S" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 500; ++key) text += "Key" + std::to_string(key) + "=Value " + std::to_string(section) + "\r\n";
    rawSize += text.size() - keysBegin;
    text += sectionEnd;
  }
  return text;
}

void DeleteProductKeys() { DeleteKeyTree(kVendorKey); }

class BadInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    RequireTestPrefix();  // the tool reads and writes the current user's registry
    tool_ = PathFromEnvironment("RESET_TOOL_EXE");
    ASSERT_FALSE(tool_.empty()) << "RESET_TOOL_EXE is set by CTest";
    CleanUp();
  }
  void TearDown() override { CleanUp(); }

  static void CleanUp() {
    RemoveTree(kProductData);
    DeleteProductKeys();
  }

  // Runs the tool (or a copy of it) and checks what every run must give; where names the
  // file of the run in each failure's message.
  void RunExpectingSuccess(const std::string& exe, const std::string& where = "") {
    const ProcessResult run = RunProcess(Quoted(exe), {.timeoutMs = kTimeLimitMs});
    ASSERT_TRUE(Started(run)) << where;
    EXPECT_FALSE(run.timedOut) << where;
    EXPECT_EQ(run.exitCode, 0u) << where;
    EXPECT_TRUE(run.boxes.empty()) << where << ": " << run.boxes.front().caption << ": "
                                   << run.boxes.front().text;
  }

  std::string tool_;
};

struct BadFile {
  const char* name;
  std::string bytes;
};

std::vector<BadFile> BadFiles() {
  return {
      {"random bytes", RandomBytes(1 << 20, 7, false)},
      {"random bytes with NULs", RandomBytes(1 << 20, 8, true)},
      {"NUL first", std::string("\0[UpdateState]\r\nPendingFlag=1\r\n", 31)},
      {"NULs between sections", std::string("[A]\r\nk=v\r\n\0\0[UpdateState]\r\nPendingFlag=1\r\n", 40)},
  };
}

TEST_F(BadInputTest, UpdateStateFileOfAnyContentIsResetByTheRules) {
  for (const BadFile& file : BadFiles()) {
    MakeFolders(kUpdates);
    WriteBytes(kStateFile, file.bytes);
    RunExpectingSuccess(tool_, file.name);
    EXPECT_TRUE(ReadBytes(kStateFile) == ExpectedReset(file.bytes)) << file.name;
    EXPECT_EQ(FolderEntries(kUpdates), std::vector<std::string>{"BST_UpdateInfo.ini"}) << file.name;
    RemoveTree(kUpdates);
  }
}

// What only the real start shows of a large file: the run ends in time, within the
// memory of a 32-bit process, with no box. (The store against the plain model on large
// texts: LargeIniTest.cpp.)
TEST_F(BadInputTest, UpdateStateFileOf100MiB) {
  MakeFolders(kUpdates);
  WriteBytes(kStateFile, LargeIni(100u << 20, false));
  RunExpectingSuccess(tool_);
  EXPECT_TRUE(ReadBytes(kStateFile) == LargeIni(100u << 20, true));
  EXPECT_EQ(FolderEntries(kUpdates), std::vector<std::string>{"BST_UpdateInfo.ini"});
}

TEST_F(BadInputTest, OverrideFileOfAnyContentIsOnlyRead) {
  using namespace std::string_literals;
  // A copy of the tool one level down, so that its override file is ours to write.
  const ScratchFolder toolRoot;
  const std::string toolCopy = toolRoot.MakeFolder("bin") + "\\ResetPendingUpdate.exe";
  const std::string overrideFile = toolRoot / "DefaultPaths.ini";
  ASSERT_TRUE(CopyFileA(tool_.c_str(), toolCopy.c_str(), FALSE));
  std::vector<BadFile> files = BadFiles();
  files.push_back({"huge folder values", "[Common]\r\nPfDir=" + std::string(1 << 20, 'P') + "\r\nFFDir=" +
                                            std::string(70000, '\\') + "\r\n[Data]\r\nPID=$FFFFFFFF\r\n"});
  files.push_back({"huge identifier", "[Common]\r\nPfDir=C:\\\r\n[Data]\r\nPID=" + std::string(1 << 20, '9') + "\r\n"});
  // The text ends at the first NUL: PfDir is read as the drive's root.
  files.push_back({"NULs inside values", "[Common]\r\nPfDir=E:\\\0\0\0\r\n\0[Data]\r\nPID=\0x\r\n"s});
  files.push_back({"only NULs", std::string(4096, '\0')});
  for (const BadFile& file : files) {
    MakeFolders(kUpdates);
    WriteBytes(overrideFile, file.bytes);
    RunExpectingSuccess(toolCopy, file.name);
    EXPECT_EQ(ReadBytes(kStateFile), kResetState) << file.name;
    EXPECT_TRUE(ReadBytes(overrideFile) == file.bytes) << file.name << ": the override file is never written";
    EXPECT_EQ(FolderEntries(toolRoot.Path()), (std::vector<std::string>{"DefaultPaths.ini", "bin"}))
        << file.name;
    RemoveTree(kUpdates);
    DeleteProductKeys();
  }
}

struct ValueName {
  const char* key;
  const char* value;
};

template <std::size_t N>
std::vector<std::optional<StoredValue>> ReadValues(const ValueName (&names)[N]) {
  std::vector<std::optional<StoredValue>> values;
  for (const ValueName& name : names) values.push_back(GetStoredValue(name.key, name.value));
  return values;
}

// Values of other types than text, in sizes from none to 1 MiB, under each value the
// start-up reads, in one run of the real start (every type under every value, in sizes
// from none to 1 MiB: tests/paths/SysPathsTest.cpp).
TEST_F(BadInputTest, RegistryValuesOfEveryTypeAndSize) {
  const DWORD types[] = {REG_NONE,      REG_SZ,   REG_EXPAND_SZ,  REG_BINARY,
                         REG_DWORD,     REG_DWORD_BIG_ENDIAN,      REG_LINK,
                         REG_MULTI_SZ,  REG_RESOURCE_LIST,         REG_QWORD, 0x12345678};
  const std::size_t sizes[] = {0, 1, 3, 4, 8, 259, 260, 261, 65535, 1 << 20};
  const ValueName reads[] = {{kDataKey, "PID"},     {kUpdateInfoKey, "UpdateVersion"}, {kPathsKey, "PfDir"},
                             {kPathsKey, "PdDir"},  {kPathsKey, "FFDir"},              {kPathsKey, "VCDir"},
                             {kPathsKey, "AdDir"},  {kPathsKey, "DocDir"},             {kPathsKey, "FFDirEx"},
                             {kPathsKey, "VCDirEx"}};
  std::mt19937 random(11);
  // Text types get data without a terminating NUL and, where it fits, with one inside.
  for (std::size_t i = 0; i < std::size(reads); ++i) {
    const std::size_t size = sizes[i % std::size(sizes)];
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>('A' + random() % 26);
    if (size > 8) data[size / 2] = '\0';
    SetStoredValue(reads[i].key, reads[i].value, types[(i + 1) % std::size(types)], data);
  }
  const std::vector<std::optional<StoredValue>> before = ReadValues(reads);
  MakeFolders(kUpdates);
  RunExpectingSuccess(tool_);
  EXPECT_EQ(ReadBytes(kStateFile), kResetState);
  // No override file, so start-up has nothing to copy: every value stays as stored.
  EXPECT_EQ(ReadValues(reads), before);
}

TEST_F(BadInputTest, UpdatesFolderReplacedByAFile) {
  MakeFolders(kProductData);
  WriteBytes(kUpdates, "not a folder");
  RunExpectingSuccess(tool_);
  EXPECT_EQ(ReadBytes(kUpdates), "not a folder");
  EXPECT_EQ(FolderEntries(kProductData), std::vector<std::string>{"Updates"});
}

}  // namespace
