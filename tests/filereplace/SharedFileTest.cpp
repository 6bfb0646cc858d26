// The update-state file is shared: the maker's application writes it too, through the
// profile API, which reads, changes and rewrites the whole file. Whatever that program
// writes between the store's load and the moment the save's bytes replace or overwrite
// the target must survive: the save checks, under a handle that lets no one write, that
// the target still holds exactly the loaded bytes, and when it does not, it reads the file
// again, makes the store's writes on it and saves again, within the store's one budget:
// eight such redos, which wait for nothing, and five pauses for holds. The other program
// acts here through the seams at the moment that matters: as the save's check comes (the
// rename route) or as it opens the target (the in-place route), and while the load reads
// the file. The pauses are counted, not slept.
//
// Check: Another program's writes during the save
// Tried: On the rename route and in place, another program changes the file, once and on
// every attempt. It appends a section, or changes a byte and keeps the length and the
// last write time. Or it creates the file the load found absent, or removes it. A file
// that grows and one that shrinks while the load reads it. A writer that holds the target
// as the check comes, and lets go. The window the classic rename leaves (from the check's
// handle closed to the rename done), over 200 saves.
// Expected: Both programs' changes are in the file, the store's writes made on the other
// program's text. On every attempt, the save raises "Cannot create file <path>"
// (EFCreateError) once the eight redos are spent. The other program's last bytes are then
// in the file. A temporary file is never left.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "handles/KernelHandles.h"
#include "ini/MemIniFile.h"
#include "filereplace/FileReplaceTesting.h"
#include "runtime/Exceptions.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFiles.h"

namespace {

using filereplace::Route;
using filereplace::Step;
constexpr int kForever = 1 << 30;

const std::string kOld = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n[Main]\r\nVersion=4.2\r\n\r\n";

std::string g_target;

// What the other program does to the file, through handles of its own.
void AppendsASection(int n) {
  WriteBytes(g_target, ReadBytes(g_target) + "[Other" + std::to_string(n) + "]\r\nKey=" + std::to_string(n) + "\r\n\r\n");
}

// "Version=4.2" becomes "Version=4.3": the same length, and the last write time put back.
void ChangesAByteKeepingLengthAndTime(int) {
  const FileHandle file(CreateFileA(g_target.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  FILETIME written = {};
  ASSERT_TRUE(file && GetFileTime(file.get(), nullptr, nullptr, &written));
  const std::string bytes = ReadBytes(g_target);
  const std::size_t at = bytes.find("4.2");
  ASSERT_NE(at, std::string::npos);
  LARGE_INTEGER position = {};
  position.QuadPart = static_cast<LONGLONG>(at + 2);
  DWORD done = 0;
  ASSERT_TRUE(SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN) &&
              WriteFile(file.get(), "3", 1, &done, nullptr) && done == 1);
  ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &written));
}

void CreatesTheFile(int n) {
  if (!PathExists(g_target)) WriteBytes(g_target, "[Main]\r\nVersion=4." + std::to_string(n) + "\r\n\r\n");
  else AppendsASection(n);
}

void RemovesTheFile(int) { DeleteFileA(g_target.c_str()); }

struct OtherProgram {
  void (*action)(int n) = nullptr;
  Step at = Step::Count;  // acts as this step of the save comes
  int times = 0;
  int acted = 0;
  bool keepsAwayFromTheRename = false;  // the save is sent in place
} g_other;

// A writer that holds the target open for writing, sharing reading and writing, until the
// first pause.
FileHandle g_holder;
int g_pauses = 0;
std::vector<Route> g_routes;

DWORD AtStep(Step step) {
  if (step == g_other.at && g_other.acted < g_other.times) g_other.action(++g_other.acted);
  if (g_other.keepsAwayFromTheRename && step == Step::CreateTemporary) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}
void WINAPI CountPause(DWORD) {
  ++g_pauses;
  g_holder.reset();
}
void RecordRoute(Route route) { g_routes.push_back(route); }

// The load reads through here, the first read answering 16 bytes as a read may: the other
// program changes the file after that piece, while the load's handle is open.
void (*g_duringLoad)() = nullptr;
int g_reads = 0;
BOOL WINAPI ReadWhileChanged(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (++g_reads == 1) return ReadFile(file, buffer, size < 16 ? size : 16, read, overlapped);
  if (g_duringLoad) {
    g_duringLoad();
    g_duringLoad = nullptr;
  }
  return ReadFile(file, buffer, size, read, overlapped);
}

struct Outcome {
  bool raised = false;
  std::string className;
  std::string message;
};

// The tool's reset, through the store.
Outcome Reset() {
  try {
    TMemIniFile store(g_target);
    store.WriteInteger("UpdateState", "PendingFlag", 0);
    store.WriteString("UpdateState", "PendingFN", "");
    store.UpdateFile();
  } catch (const Exception& error) {
    return {true, error.ClassName(), error.Message()};
  }
  return {};
}

class SharedFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_target = target_;
    g_other = {};
    g_pauses = 0;
    g_routes.clear();
  }
  void TearDown() override { g_holder.reset(); }

  static FileReplaceCalls Calls() {
    FileReplaceCalls calls = FileReplaceSeam().System();
    calls.Fault = AtStep;
    calls.RouteTaken = RecordRoute;
    calls.Sleep = CountPause;
    calls.ReadFile = ReadWhileChanged;
    return calls;
  }
  const FileReplaceCalls calls_ = Calls();
  const ScopedSeamOverride<FileReplaceCalls> seam_{FileReplaceSeam(), calls_};
  const ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  const std::string target_ = scratch_ / "BST_UpdateInfo.ini";
};

}  // namespace

namespace {

// When the last attempt at the rename began (the check done, its handle still open) and
// when the rename was done.
LARGE_INTEGER g_renameBegins = {};
LARGE_INTEGER g_renamed = {};
DWORD TimeTheRename(Step step) {
  if (step == Step::Replace) QueryPerformanceCounter(&g_renameBegins);
  return ERROR_SUCCESS;
}
void RenameDone(Route route) {
  if (route == Route::Atomic) QueryPerformanceCounter(&g_renamed);
}

}  // namespace

// The window that the classic rename leaves, where another program's write is lost: the
// check's handle is closed just before that rename. Measured from the end of the
// comparison to the end of the rename, so with the refused attempt at the rename with
// POSIX semantics (under Wine) and the closing of the handle: at most the window. A
// figure for the robustness report, judged by no limit: it depends on the machine. First
// in the file, so that its line is in the part of the output that CTest keeps.
TEST(SharedFileWindow, TheClassicRenamesWindowIsMeasured) {
  FileReplaceCalls calls = FileReplaceSeam().System();
  calls.Fault = TimeTheRename;
  calls.RouteTaken = RenameDone;
  const ScopedSeamOverride<FileReplaceCalls> seam(FileReplaceSeam(), calls);
  const ScratchFolder scratch;
  g_target = scratch / "BST_UpdateInfo.ini";
  LARGE_INTEGER frequency = {};
  QueryPerformanceFrequency(&frequency);
  std::vector<double> windowsMs;
  for (int i = 0; i < 200; ++i) {
    WriteBytes(g_target, kOld);
    g_renamed = {};
    ASSERT_FALSE(Reset().raised);
    ASSERT_NE(g_renamed.QuadPart, 0) << "saved by rename";
    windowsMs.push_back(1000.0 * static_cast<double>(g_renamed.QuadPart - g_renameBegins.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
  }
  std::sort(windowsMs.begin(), windowsMs.end());
  std::printf("window after the check: median %.2f ms, 99th percentile %.2f ms, longest %.2f ms over %zu saves\n",
              windowsMs[windowsMs.size() / 2], windowsMs[windowsMs.size() * 99 / 100], windowsMs.back(),
              windowsMs.size());
}

TEST_F(SharedFileTest, AnotherProgramsWriteBeforeTheCheckIsKeptAndTheResetMadeOnIt) {
  const std::string reset = "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n";
  struct Case {
    const char* name;
    bool exists;  // the file at the load
    void (*action)(int);
    std::string expected;
    Step renameAt = Step::Check;  // on the rename route, the other program acts as this step comes
  } const cases[] = {
      {"a section appended", true, AppendsASection,
       reset + "[Main]\r\nVersion=4.2\r\n\r\n[Other1]\r\nKey=1\r\n\r\n"},
      {"a byte changed, length and time kept", true, ChangesAByteKeepingLengthAndTime,
       reset + "[Main]\r\nVersion=4.3\r\n\r\n"},
      {"the file created meanwhile", false, CreatesTheFile, "[Main]\r\nVersion=4.1\r\n\r\n" + reset},
      // After the check: the classic rename's window, where only a rename that replaces no
      // file keeps the new one.
      {"the file created as the rename comes", false, CreatesTheFile, "[Main]\r\nVersion=4.1\r\n\r\n" + reset,
       Step::Replace},
      {"the file removed meanwhile", true, RemovesTheFile, reset},
  };
  for (const bool inPlace : {false, true}) {
    for (const Case& c : cases) {
      // Named in each message, not by SCOPED_TRACE: under the emulated 32-bit Wine its
      // thread-local trace stack crashed or hung such loops at random (measured).
      const std::string name = std::string(c.name) + (inPlace ? ", in place" : ", by rename");
      if (inPlace && c.renameAt != Step::Check) continue;  // in place the other program acts at the open
      DeleteFileA(target_.c_str());
      if (c.exists) WriteBytes(target_, kOld);
      g_other = {c.action, inPlace ? Step::OpenInPlace : c.renameAt, 1, 0, inPlace};
      g_pauses = 0;
      g_routes.clear();
      const Outcome outcome = Reset();
      EXPECT_FALSE(outcome.raised) << name << ": " << outcome.message;
      EXPECT_EQ(ReadBytes(target_), c.expected) << name;
      EXPECT_EQ(g_other.acted, 1) << name;
      EXPECT_EQ(g_pauses, 0) << name << ": a redo waits for nothing";
      ASSERT_FALSE(g_routes.empty()) << name;
      EXPECT_EQ(g_routes.back(), inPlace ? Route::InPlace : Route::Atomic) << name;
      EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << name;
    }
  }
}

TEST_F(SharedFileTest, AFileThatChangesOnEveryAttemptCannotBeSavedAndKeepsTheOtherProgramsBytes) {
  for (const bool inPlace : {false, true}) {
    const char* const name = inPlace ? "in place" : "by rename";
    WriteBytes(target_, kOld);
    g_other = {AppendsASection, inPlace ? Step::OpenInPlace : Step::Check, kForever, 0, inPlace};
    g_pauses = 0;
    const Outcome outcome = Reset();
    EXPECT_TRUE(outcome.raised) << name;
    EXPECT_EQ(outcome.className, "EFCreateError") << name;
    EXPECT_EQ(outcome.message, "Cannot create file " + target_) << name;
    EXPECT_EQ(g_pauses, 0) << name << ": a redo waits for nothing";
    EXPECT_EQ(g_other.acted, 1 + 8) << name << ": the first save and its eight redos";
    std::string expected = kOld;
    for (int n = 1; n <= g_other.acted; ++n)
      expected += "[Other" + std::to_string(n) + "]\r\nKey=" + std::to_string(n) + "\r\n\r\n";
    EXPECT_EQ(ReadBytes(target_), expected) << name;
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << name;
  }
}

// Writes `bytes` at `offset` and ends the file after them, through a handle that shares
// everything, as the load's handle is open.
void WriteWhileRead(LONGLONG offset, const std::string& bytes) {
  const FileHandle file(CreateFileA(g_target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER at = {};
  at.QuadPart = offset;
  DWORD done = 0;
  EXPECT_TRUE(file && SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) &&
              WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
              SetEndOfFile(file.get()));
}
void GrowsWhileRead() { WriteWhileRead(static_cast<LONGLONG>(kOld.size()), "[Other7]\r\nKey=7\r\n\r\n"); }
void ShrinksWhileRead() { WriteWhileRead(0, "[Main]\r\nVersion=5\r\n"); }

// The load shares writing, so the file may change under it: it reads what is there (never
// more than its buffer holds of a file that grew, up to the end of one that shrank), and
// the check before the save sees that the file is not what was read: the first piece read
// is of the old text, the rest of the new.
TEST_F(SharedFileTest, AFileThatGrowsOrShrinksWhileItIsReadIsReadAgainBeforeTheSave) {
  struct Case {
    const char* name;
    void (*change)();
    const char* loadedVersion;  // what the store read: the old text's length, no more
    std::string expected;
  } const cases[] = {
      {"grows", GrowsWhileRead, "4.2",
       "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n[Main]\r\nVersion=4.2\r\n\r\n[Other7]\r\nKey=7\r\n\r\n"},
      {"shrinks", ShrinksWhileRead, "-",
       "[Main]\r\nVersion=5\r\n\r\n[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(target_, kOld);
    g_reads = 0;
    g_duringLoad = c.change;
    try {
      TMemIniFile store(target_);
      EXPECT_EQ(g_duringLoad, nullptr) << c.name << ": changed while the load read it";
      EXPECT_EQ(store.ReadString("Main", "Version", "-"), c.loadedVersion) << c.name;
      EXPECT_EQ(store.ReadString("Other7", "Key", "-"), "-") << c.name << ": read past what the file held when it was opened";
      store.WriteInteger("UpdateState", "PendingFlag", 0);
      store.WriteString("UpdateState", "PendingFN", "");
      store.UpdateFile();
    } catch (const Exception& error) {
      ADD_FAILURE() << c.name << ": " << error.Message();
    }
    EXPECT_EQ(ReadBytes(target_), c.expected) << c.name;
  }
}

// A writer that holds the target for writing as the check comes makes the check's open
// fail with a sharing violation: the save waits, then checks and renames.
TEST_F(SharedFileTest, AWriterHoldingTheTargetAtTheCheckIsWaitedFor) {
  WriteBytes(target_, kOld);
  g_holder.reset(CreateFileA(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(g_holder);
  const Outcome outcome = Reset();
  EXPECT_FALSE(outcome.raised) << outcome.message;
  EXPECT_EQ(g_pauses, 1);
  EXPECT_EQ(g_routes, std::vector<Route>{Route::Atomic});
  EXPECT_EQ(ReadBytes(target_), "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n[Main]\r\nVersion=4.2\r\n\r\n");
}

