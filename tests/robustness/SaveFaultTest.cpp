// The save of an INI file when a step fails, injected through the writer's fault hook or
// caused for real: the file keeps its old bytes, or is written in place where the atomic
// route is refused; no temporary file stays behind, and the error has the class and text
// callers report.
//
// Check: Fault injection in the save
// Tried: Through TMemIniFile::UpdateFile on a 1.2 MiB file, each step made to fail:
// creating the temporary file, the first, second and last write, the flush, the rename
// over the target; also the same on a file that does not exist yet. Refusals that a plain
// overwrite would not meet: creating the temporary file or the rename denied. Sharing
// violations on the first open and on the rename, passing and never-ending. Unwritable
// targets for real: a directory of the file's name, the file held open by another handle
// that lets others only read, or read and write but not delete (the rename fails, and so
// does the write in place), the read-only attribute.
// Expected: Target keeps its old bytes (or stays absent), no temporary file in the
// folder; EFCreateError "Cannot create file <path>" for creation and rename, EWriteError
// "Stream write error" for writes and flush. A denied temporary file or rename: the new
// bytes written in place. A passing sharing violation: saved by rename. The save goes
// through once the fault is gone.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "ini/MemIniFile.h"
#include "ini/SafeSave.h"
#include "runtime/Exceptions.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFiles.h"

namespace {

using Step = SafeFileWriter::Step;
using Route = SafeFileWriter::Route;
constexpr int kForever = 1 << 30;

// The hook fails, for each fault, `times` occurrences of its step from the `at`-th on
// (counted from 1) with its error; it counts every step it sees and records the routes.
struct Fault {
  Step step;
  int at;
  DWORD error;
  int times;
};

struct Injection {
  std::vector<Fault> faults;
  int seen[6] = {};
  std::vector<Route> routes;

  int Seen(Step step) const { return seen[static_cast<int>(step)]; }
  Injection And(Step step, int at, DWORD error, int times) && {
    faults.push_back({step, at, error, times});
    return std::move(*this);
  }
} g_injection;

DWORD InjectFault(Step step) {
  const int count = ++g_injection.seen[static_cast<int>(step)];
  for (const Fault& fault : g_injection.faults)
    if (fault.step == step && count >= fault.at && count - fault.at < fault.times) return fault.error;
  return ERROR_SUCCESS;
}

void RecordRoute(Route route) { g_injection.routes.push_back(route); }

Injection Failing(Step step, int at, DWORD error = ERROR_WRITE_FAULT, int times = 1) {
  return Injection().And(step, at, error, times);
}

struct RaisedError {
  bool raised = false;
  std::string className;
  std::string message;
};

// Loads `path`, changes one key and saves.
RaisedError SaveChanged(const std::string& path) {
  try {
    TMemIniFile store(path);
    store.WriteInteger("UpdateState", "PendingFlag", 0);
    store.UpdateFile();
  } catch (const Exception& error) {
    return {true, error.ClassName(), error.Message()};
  }
  return {};
}

// Text big enough that the save hands the writer several pieces.
std::string LargeIni() {
  std::string text = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n[Bulk]\r\n";
  for (int i = 0; text.size() < 1200 * 1024; ++i)
    text += "key" + std::to_string(i) + "=" + std::string(60, static_cast<char>('a' + i % 26)) + "\r\n";
  return text;
}

class SaveFaultTest : public ::testing::Test {
protected:
  void SetUp() override {
    target_ = folder_ + "\\BST_UpdateInfo.ini";
    g_injection = {};
    SafeFileWriter::SetFaultHookForTesting(InjectFault);
    SafeFileWriter::SetRouteHookForTesting(RecordRoute);
  }
  void TearDown() override {
    SafeFileWriter::SetFaultHookForTesting(nullptr);
    SafeFileWriter::SetRouteHookForTesting(nullptr);
  }

  const ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  std::string target_;
};

TEST_F(SaveFaultTest, EveryFailingStepKeepsTheOldBytesAndRemovesTheTemporaryFile) {
  const std::string old = LargeIni();
  WriteBytes(target_, old);

  // A save without a fault, to learn how often each step runs.
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);
  ASSERT_NE(saved, old);
  const int writes = g_injection.Seen(Step::Write);
  ASSERT_GE(writes, 3) << "the text must reach the writer in several pieces";
  EXPECT_EQ(g_injection.Seen(Step::Flush), 1);
  EXPECT_EQ(g_injection.Seen(Step::Replace), 1);
  EXPECT_EQ(g_injection.routes, std::vector<Route>{Route::Atomic});

  const std::string createError = "Cannot create file " + target_;
  struct Case {
    const char* name;
    Step step;
    int at;
    const char* className;
    std::string message;
  } const cases[] = {
      {"creating the temporary file", Step::CreateTemporary, 1, "EFCreateError", createError},
      {"first write", Step::Write, 1, "EWriteError", "Stream write error"},
      {"second write", Step::Write, 2, "EWriteError", "Stream write error"},
      {"last write", Step::Write, writes, "EWriteError", "Stream write error"},
      {"flush", Step::Flush, 1, "EWriteError", "Stream write error"},
      {"replacing the target", Step::Replace, 1, "EFCreateError", createError},
  };
  for (const Case& c : cases) {
    WriteBytes(target_, old);
    g_injection = Failing(c.step, c.at);
    const RaisedError error = SaveChanged(target_);
    EXPECT_TRUE(error.raised) << c.name;
    EXPECT_EQ(error.className, c.className) << c.name;
    EXPECT_EQ(error.message, c.message) << c.name;
    EXPECT_TRUE(ReadBytes(target_) == old) << c.name << ": the target changed";
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
  }

  // With the hook quiet again the same save goes through.
  g_injection = {};
  WriteBytes(target_, old);
  EXPECT_FALSE(SaveChanged(target_).raised);
  EXPECT_TRUE(ReadBytes(target_) == saved);
}

// Where the atomic route is refused for want of rights the bytes go in place; sharing
// violations are waited out a little, then count as a locked file.
TEST_F(SaveFaultTest, RefusalsGoInPlaceAndPassingLocksAreWaitedOut) {
  const std::string old = LargeIni();
  WriteBytes(target_, old);
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);

  struct Case {
    const char* name;
    Injection injection;
    bool raised;
    std::vector<Route> routes;
    int attempts;  // occurrences of the step of the last fault
  } const cases[] = {
      {"creating the temporary file denied", Failing(Step::CreateTemporary, 1, ERROR_ACCESS_DENIED), false,
       {Route::InPlace}, 1},
      {"rename denied", Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever), false, {Route::InPlace}, 1},
      {"rename shared twice, then allowed", Failing(Step::Replace, 1, ERROR_SHARING_VIOLATION, 2), false,
       {Route::Atomic}, 3},
      {"first open shared twice, then allowed", Failing(Step::Probe, 1, ERROR_SHARING_VIOLATION, 2), false,
       {Route::Atomic}, 3},
      {"rename shared for good", Failing(Step::Replace, 1, ERROR_SHARING_VIOLATION, kForever), true, {}, 6},
      {"first open shared for good", Failing(Step::Probe, 1, ERROR_SHARING_VIOLATION, kForever), true, {}, 6},
      {"rename denied, the file in place shared for good",
       Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever).And(Step::OpenInPlace, 1, ERROR_SHARING_VIOLATION,
                                                                     kForever),
       true, {Route::InPlace}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(target_, old);
    g_injection = c.injection;
    const RaisedError error = SaveChanged(target_);
    EXPECT_EQ(error.raised, c.raised);
    if (c.raised) {
      EXPECT_EQ(error.className, "EFCreateError");
      EXPECT_EQ(error.message, "Cannot create file " + target_);
    }
    EXPECT_TRUE(ReadBytes(target_) == (c.raised ? old : saved)) << "wrong bytes in the target";
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"});
    EXPECT_EQ(g_injection.routes, c.routes);
    EXPECT_EQ(g_injection.Seen(c.injection.faults.back().step), c.attempts);
  }
}

TEST_F(SaveFaultTest, FailedSaveOfANewFileLeavesNothingBehind) {
  for (const Step step : {Step::CreateTemporary, Step::Write, Step::Flush, Step::Replace}) {
    g_injection = Failing(step, 1);
    EXPECT_TRUE(SaveChanged(target_).raised);
    EXPECT_TRUE(FolderEntries(folder_).empty()) << "step " << static_cast<int>(step);
  }
}

// Targets that cannot be replaced, without any injected fault.
TEST_F(SaveFaultTest, UnwritableTargetsFailWithCannotCreateFile) {
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\n\r\n";
  struct Case {
    const char* name;
    DWORD sharing;  // another handle holds the file open with this sharing; ~0: none
    bool readOnly;
    bool failsOnlyAtReplace;  // refused before any byte is written, or only by the rename
  } const cases[] = {
      {"held open, others may read only", FILE_SHARE_READ, false, false},
      // The probe may open it for writing, but the rename over a file held without
      // delete sharing is refused, after all bytes are written, and so is the exclusive
      // open of the write in place.
      {"held open, others may read and write but not delete", FILE_SHARE_READ | FILE_SHARE_WRITE, false, true},
      {"read-only attribute", ~0u, true, false},
  };
  for (const Case& c : cases) {
    WriteBytes(target_, old);
    if (c.readOnly) SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_READONLY);
    FileHandle holder;
    if (c.sharing != ~0u)
      holder.reset(CreateFileA(target_.c_str(), GENERIC_READ, c.sharing, nullptr, OPEN_EXISTING, 0, nullptr));
    g_injection = {};
    const RaisedError error = SaveChanged(target_);
    holder.reset();
    SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(g_injection.Seen(Step::Replace), c.failsOnlyAtReplace ? 1 : 0) << c.name;
    EXPECT_TRUE(error.raised) << c.name;
    EXPECT_EQ(error.className, "EFCreateError") << c.name;
    EXPECT_EQ(error.message, "Cannot create file " + target_) << c.name;
    EXPECT_EQ(ReadBytes(target_), old) << c.name;
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
  }
}

TEST_F(SaveFaultTest, ADirectoryOfTheFilesNameReadsAsEmptyAndCannotBeSaved) {
  MakeFolders(target_);
  WriteBytes(target_ + "\\inside.txt", "x");
  const RaisedError error = SaveChanged(target_);
  EXPECT_TRUE(error.raised);
  EXPECT_EQ(error.className, "EFCreateError");
  EXPECT_EQ(error.message, "Cannot create file " + target_);
  EXPECT_TRUE(GetFileAttributesA(target_.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(FolderEntries(target_), std::vector<std::string>{"inside.txt"});
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"});
}

}  // namespace
