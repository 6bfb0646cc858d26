// The save of an INI file when a step fails, or when the system answers as Windows does
// where Wine cannot show it, injected through the writer's seams or caused for real: the
// file keeps its old bytes, or is written in place where the atomic route is refused or
// would change what the file is; no temporary file stays behind, and the error has the
// class and text callers report.
//
// Where the answers come from (Microsoft's documentation):
// - MS-FSCC 2.4.42 FileRenameInformation: NTFS fails a replacing rename with
//   STATUS_ACCESS_DENIED when "the target file was open and ReplaceIfExists is nonzero",
//   whatever the holder shares; under Wine a holder that shares everything gives the same
//   answer (measured), a holder without delete sharing a sharing violation.
// - SetFileInformationByHandle and FILE_RENAME_INFO (learn.microsoft.com): FileRenameInfoEx
//   with FILE_RENAME_FLAG_POSIX_SEMANTICS from Windows 10 1709 on; an older system answers
//   an unknown class with ERROR_INVALID_PARAMETER (Wine does too, measured), file systems
//   and redirectors that lack it with ERROR_NOT_SUPPORTED or ERROR_INVALID_FUNCTION. One
//   that takes the class but cannot replace an open target with it answers as a classic
//   replacing rename does there (access denied, MS-FSCC above), at every try while the
//   check's own handle is open; Wine knows no such class, so that answer is given here.
// - CreateFile: ERROR_ACCESS_DENIED without the access asked for (DELETE, to replace);
//   ERROR_DISK_FULL, ERROR_DISK_QUOTA_EXCEEDED (1295) and ERROR_FILENAME_EXCED_RANGE where
//   a new name cannot be made; ERROR_FILE_EXISTS for CREATE_NEW on a taken name;
//   ERROR_SHARING_VIOLATION for an open whose sharing does not allow the access of a handle
//   already open, whatever that one shares.
// - WriteFile: success with lpNumberOfBytesWritten below the bytes asked for, and the
//   last error left as it was.
// - GetFileAttributes: failures other than ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND
//   (ERROR_ACCESS_DENIED on a folder we may not list) say nothing about the file's absence.
// - BY_HANDLE_FILE_INFORMATION (nNumberOfLinks, FILE_ATTRIBUTE_ENCRYPTED, _COMPRESSED,
//   _SPARSE_FILE, _REPARSE_POINT) and GetFileInformationByHandleEx's FileStreamInfo
//   (FILE_STREAM_INFO, "::$DATA" the unnamed data stream; ERROR_HANDLE_EOF for none,
//   ERROR_INVALID_FUNCTION on a file system without streams, as Wine answers, measured).
// - GetFinalPathNameByHandle: the length without the NUL, or, for too small a buffer, the
//   size needed with it; zero for no path (ERROR_PATH_NOT_FOUND: no drive letter). Wine
//   answers ERROR_MORE_DATA for any path longer than MAX_PATH (measured).
// - FindNextFile: the order is the file system's; NTFS lists names alphabetically, and Wine
//   sorts them (measured), which the clean-up cases check before they rely on it.
// Wine keeps no encryption, compression, sparse ranges or named streams, and tells no final
// path longer than MAX_PATH, so those answers are given through the writer's
// file-information calls; only Windows shows that the temporary file would really have
// lost them.
//
// Check: Fault injection in the save
// Tried: Through TMemIniFile::UpdateFile on a 1.2 MiB file, each step made to fail in
// turn. The steps are reading the attributes, creating the temporary file, the first,
// second and last write, a short write that reports success, and the flush. The same on
// a file that does not exist yet, and in a folder that does not exist. Refusals that a plain overwrite would not meet: creating the temporary file
// denied, the disk or quota full, the name too long, a redirector that cannot. Also no
// right to replace the target. A target in use, passing and never-ending, within one
// budget for the save. In use means access denied or a sharing violation, as NTFS answers
// while a scanner holds it. Each answer of either rename: the class unknown, in use by a
// holder or by the file system, and any other. A new file under the name at the second
// answer. A lock at the check. A rewrite that changes links, streams or attributes. Pieces
// of every size on each route. The flush after the rename, and its failure. A target that a new
// file would change: encrypted, compressed, sparse, a reparse point, a second hard link,
// named streams. Unwritable targets for real: a directory of the file's name, and the
// read-only attribute. Also the file held open by another handle that lets others only
// read, or read and write but not delete. A real holder that shares everything and lets
// go, or holds on while the save goes in place by each way there. Final paths of the
// folder and the file at and around MAX_PATH, none, in another folder, in other case. The
// clean-up of killed saves' temporary files, listed before, between and after other
// entries. Those are names that only look like them, a folder, a held file and a second
// hard link. The clean-up runs whichever way the save goes on and however the target is
// named. The save's own temporary file opened by another handle while it is written, and
// left as by a kill. In place and after a refused rename, a longer and a shorter text on
// a full disk or quota, and with room.
// Expected: The target keeps its old bytes, or stays absent. No temporary file stays in
// the folder. Creation raises EFCreateError "Cannot create file <path>"; writes and the
// flush raise EWriteError "Stream write error". The new bytes are written in place when
// the temporary file is refused, or when the target may not be replaced, is in use past
// the budget, or would be changed by a new file. A rename refused for any other reason
// sends them in place too. A holder's "in use" keeps the rename with POSIX semantics. A
// redo learns a changed target again. The flush follows the rename. No temporary file is made where
// the refusal is known first. A passing refusal: saved by rename. The save goes through
// once the fault is gone. In place, a holder makes the save fail as a plain overwrite
// does. Every abandoned temporary file is removed, the save's own included, and every
// other entry kept. No one else opens the temporary file while the save writes it. In
// place, a longer text that finds no room fails with "Stream write error" before a byte
// of the file changes.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "handles/KernelHandles.h"
#include "filereplace/FileReplaceTesting.h"
#include "filereplace/SharedFile.h"
#include "ini/MemIniFile.h"
#include "runtime/Exceptions.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPrefix.h"
#include "tests/support/TestFiles.h"

namespace {

using filereplace::Route;
using filereplace::Step;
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
  int seen[filereplace::kStepCount] = {};
  std::vector<Route> routes;

  int Seen(Step step) const { return seen[static_cast<int>(step)]; }
  Injection And(Step step, int at, DWORD error, int times) && {
    faults.push_back({step, at, error, times});
    return std::move(*this);
  }
} g_injection;

// A real holder of the target, let go as the second rename begins.
FileHandle g_holder;

// The write that reports success with half its bytes written: 0, none.
int g_shortWriteAt = 0;
int g_writes = 0;

BOOL WINAPI ShortWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (++g_writes != g_shortWriteAt) return WriteFile(file, data, size, written, overlapped);
  const BOOL done = WriteFile(file, data, size / 2, written, overlapped);
  SetLastError(ERROR_SUCCESS);
  return done;
}

// The folder whose temporary file is looked at as the save flushes it: its name, and
// whether another handle could open it then.
struct TemporaryWatch {
  std::string folder;
  std::vector<std::string> names;
  bool openedByOthers = false;
} g_watch;

bool EndsWithTmp(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0; }

void LookAtTheTemporaryFile() {
  for (const std::string& name : FolderEntries(g_watch.folder)) {
    if (!EndsWithTmp(name)) continue;
    g_watch.names.push_back(name);
    const FileHandle other(CreateFileA((g_watch.folder + "\\" + name).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
    if (other) g_watch.openedByOthers = true;
  }
}

// The steps of a save in order, from the first flush on (the steps before it run once).
std::vector<Step> g_stepOrder;

// The classes of each rename asked through the seam: FileRenameInfo, or FileRenameInfoEx.
constexpr int kFileRenameInfoEx = 22;
std::vector<int> g_renameClasses;
BOOL WINAPI RecordRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, LPVOID info, DWORD size) {
  if (infoClass == FileRenameInfo || infoClass == kFileRenameInfoEx) g_renameClasses.push_back(infoClass);
  return SetFileInformationByHandle(file, infoClass, info, size);
}

DWORD InjectFault(Step step) {
  if (step == Step::Flush || !g_stepOrder.empty()) g_stepOrder.push_back(step);
  const int count = ++g_injection.seen[static_cast<int>(step)];
  if (step == Step::Replace && count == 2) g_holder.reset();
  if (step == Step::Flush && !g_watch.folder.empty()) LookAtTheTemporaryFile();
  for (const Fault& fault : g_injection.faults)
    if (fault.step == step && count >= fault.at && count - fault.at < fault.times) return fault.error;
  return ERROR_SUCCESS;
}

void RecordRoute(Route route) { g_injection.routes.push_back(route); }

// The budget's pauses, recorded and not slept: the holders here are let go at given
// steps, not after a time.
std::vector<DWORD> g_pausesMs;
void WINAPI RecordPause(DWORD ms) { g_pausesMs.push_back(ms); }

Injection Failing(Step step, int at, DWORD error = ERROR_WRITE_FAULT, int times = 1) {
  return Injection().And(step, at, error, times);
}

struct RaisedError {
  bool raised = false;
  std::string className;
  std::string message;
};

// Loads `path`, lets `edit` change it and saves it, with the error the save raised.
template <typename Edit>
RaisedError Save(const std::string& path, Edit edit) {
  try {
    TMemIniFile store(path);
    edit(store);
    store.UpdateFile();
  } catch (const Exception& error) {
    return {true, error.ClassName(), error.Message()};
  }
  return {};
}

// Resets the pending record as the tool does: shorter than before, so that a save in
// place must cut off the old end.
RaisedError SaveChanged(const std::string& path) {
  return Save(path, [](TMemIniFile& store) {
    store.WriteInteger("UpdateState", "PendingFlag", 0);
    store.WriteString("UpdateState", "PendingFN", "");
  });
}

// Text big enough that the save hands the writer several pieces, and that the copy of a
// temporary file into the target, after a refused rename, crosses its 1 MiB buffer: for
// the rows that fail a given piece or copy in place. The others take a small text.
const std::string kSmallIni = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n[Main]\r\nVersion=4.2\r\n\r\n";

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
    g_shortWriteAt = g_writes = 0;
    g_pausesMs.clear();
    g_stepOrder.clear();
  }
  void TearDown() override {
    g_holder.reset();
    g_watch = {};
  }

  // The writer's calls as this test gives them, in force for the test's whole run.
  static FileReplaceCalls TestCalls() {
    FileReplaceCalls calls = FileReplaceSeam().System();
    calls.Fault = InjectFault;
    calls.RouteTaken = RecordRoute;
    calls.WriteFile = ShortWrite;
    calls.Sleep = RecordPause;
    return calls;
  }
  FileReplaceCalls calls_ = TestCalls();
  const ScopedSeamOverride<FileReplaceCalls> seam_{FileReplaceSeam(), calls_};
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
  // The temporary file's, and the renamed file's, which puts the rename on the disk.
  EXPECT_EQ(g_injection.Seen(Step::Flush), 2);
  EXPECT_EQ(g_injection.Seen(Step::MarkWhole), 1);
  EXPECT_EQ(g_injection.Seen(Step::Replace), 1);
  EXPECT_EQ(g_injection.Seen(Step::PosixRename), 1);
  EXPECT_EQ(g_injection.routes, std::vector<Route>{Route::Atomic});

  const std::string createError = "Cannot create file " + target_;
  const int none = 0;
  struct Case {
    const char* name;
    Injection injection;
    int shortWriteAt;
    const char* className;
    std::string message;
  } const cases[] = {
      {"reading the attributes denied", Failing(Step::Attributes, 1, ERROR_ACCESS_DENIED), none, "EFCreateError",
       createError},
      {"reading the attributes", Failing(Step::Attributes, 1), none, "EFCreateError", createError},
      {"creating the temporary file", Failing(Step::CreateTemporary, 1), none, "EFCreateError", createError},
      {"first write", Failing(Step::Write, 1), none, "EWriteError", "Stream write error"},
      {"second write", Failing(Step::Write, 2), none, "EWriteError", "Stream write error"},
      {"last write", Failing(Step::Write, writes), none, "EWriteError", "Stream write error"},
      {"first write short", {}, 1, "EWriteError", "Stream write error"},
      {"last write short", {}, writes, "EWriteError", "Stream write error"},
      {"flush", Failing(Step::Flush, 1), none, "EWriteError", "Stream write error"},
  };
  for (const Case& c : cases) {
    WriteBytes(target_, old);
    g_injection = c.injection;
    g_shortWriteAt = c.shortWriteAt;
    g_writes = 0;
    const RaisedError error = SaveChanged(target_);
    EXPECT_TRUE(error.raised) << c.name;
    EXPECT_EQ(error.className, c.className) << c.name;
    EXPECT_EQ(error.message, c.message) << c.name;
    EXPECT_TRUE(ReadBytes(target_) == old) << c.name << ": the target changed";
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
  }

  // With the hook quiet again the same save goes through.
  g_injection = {};
  g_shortWriteAt = 0;
  WriteBytes(target_, old);
  EXPECT_FALSE(SaveChanged(target_).raised);
  EXPECT_TRUE(ReadBytes(target_) == saved);
}

// Where the atomic route is refused for want of rights or room, the bytes go in place; a
// target in use is waited for within one budget of pauses for the whole save (five, so
// six attempts at most), then written in place with a plain overwrite's errors.
TEST_F(SaveFaultTest, RefusalsGoInPlaceAndPassingLocksAreWaitedOut) {
  const std::string old = LargeIni();
  WriteBytes(target_, old);
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);

  constexpr int kAllAttempts = 6;
  struct Case {
    const char* name;
    Injection injection;
    bool raised;
    std::vector<Route> routes;
    std::vector<std::pair<Step, int>> counts;  // how often each of these steps ran
  } const cases[] = {
      // Each answer CreateFile can give where a plain overwrite could still write the file.
      {"creating the temporary file denied", Failing(Step::CreateTemporary, 1, ERROR_ACCESS_DENIED), false,
       {Route::InPlace}, {{Step::CreateTemporary, 1}, {Step::OpenInPlace, 1}, {Step::Flush, 1}}},
      {"creating the temporary file: a privilege not held", Failing(Step::CreateTemporary, 1, ERROR_PRIVILEGE_NOT_HELD),
       false, {Route::InPlace}, {{Step::CreateTemporary, 1}}},
      {"disk full on creating the temporary file", Failing(Step::CreateTemporary, 1, ERROR_DISK_FULL), false,
       {Route::InPlace}, {{Step::CreateTemporary, 1}}},
      {"disk full, as a handle sees it", Failing(Step::CreateTemporary, 1, ERROR_HANDLE_DISK_FULL), false,
       {Route::InPlace}, {{Step::CreateTemporary, 1}}},
      {"quota exceeded on creating the temporary file", Failing(Step::CreateTemporary, 1, 1295), false,
       {Route::InPlace}, {{Step::CreateTemporary, 1}}},
      {"temporary name too long", Failing(Step::CreateTemporary, 1, ERROR_FILENAME_EXCED_RANGE), false,
       {Route::InPlace}, {{Step::CreateTemporary, 1}}},
      {"temporary name's path not found", Failing(Step::CreateTemporary, 1, ERROR_PATH_NOT_FOUND), false,
       {Route::InPlace}, {{Step::CreateTemporary, 1}}},
      {"temporary name not valid there", Failing(Step::CreateTemporary, 1, ERROR_INVALID_NAME), false,
       {Route::InPlace}, {{Step::CreateTemporary, 1}}},
      {"a file system that refuses the request", Failing(Step::CreateTemporary, 1, ERROR_INVALID_PARAMETER), false,
       {Route::InPlace}, {{Step::CreateTemporary, 1}}},
      {"a redirector that cannot make it", Failing(Step::CreateTemporary, 1, ERROR_NOT_SUPPORTED), false,
       {Route::InPlace}, {{Step::CreateTemporary, 1}}},
      {"a redirector without the function", Failing(Step::CreateTemporary, 1, ERROR_INVALID_FUNCTION), false,
       {Route::InPlace}, {{Step::CreateTemporary, 1}}},
      // A taken name is tried again under a new one, sixteen names in all.
      {"temporary names taken twice", Failing(Step::CreateTemporary, 1, ERROR_FILE_EXISTS, 2), false,
       {Route::Atomic}, {{Step::CreateTemporary, 3}}},
      {"a temporary name taken, said as already existing", Failing(Step::CreateTemporary, 1, ERROR_ALREADY_EXISTS),
       false, {Route::Atomic}, {{Step::CreateTemporary, 2}}},
      {"temporary names taken but the last", Failing(Step::CreateTemporary, 1, ERROR_FILE_EXISTS, 15), false,
       {Route::Atomic}, {{Step::CreateTemporary, 16}}},
      {"temporary names taken for good", Failing(Step::CreateTemporary, 1, ERROR_FILE_EXISTS, kForever), true, {},
       {{Step::CreateTemporary, 16}}},
      // What the target's attributes say of it.
      {"the target not found by its attributes: saved as a new file",
       Failing(Step::Attributes, 1, ERROR_FILE_NOT_FOUND), false, {Route::Atomic},
       {{Step::Probe, 1}, {Step::CreateTemporary, 2}}},
      {"the target's path not found by its attributes", Failing(Step::Attributes, 1, ERROR_PATH_NOT_FOUND), false,
       {Route::Atomic}, {{Step::Probe, 1}, {Step::CreateTemporary, 2}}},
      // Whether the target may be replaced, learnt from its security: never waited for, as
      // no holder takes part in it; any answer but yes sends the bytes in place.
      {"no right to replace the target", Failing(Step::Probe, 1, ERROR_ACCESS_DENIED), false, {Route::InPlace},
       {{Step::Probe, 1}, {Step::CreateTemporary, 0}, {Step::Flush, 1}}},
      {"no right to replace the target, none to write it",
       Failing(Step::Probe, 1, ERROR_ACCESS_DENIED).And(Step::OpenInPlace, 1, ERROR_ACCESS_DENIED, kForever), true,
       {Route::InPlace}, {{Step::OpenInPlace, 1}}},
      {"whether it may be replaced cannot be told", Failing(Step::Probe, 1, ERROR_INVALID_SECURITY_DESCR), false,
       {Route::InPlace}, {{Step::Probe, 1}, {Step::CreateTemporary, 0}}},
      // The rename: in use (access denied or a sharing violation) is waited for, then the
      // bytes go in place; a system that does not know the rename with POSIX semantics gets
      // the classic one, and is not asked again.
      {"rename denied twice, then allowed", Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, 2), false,
       {Route::Atomic}, {{Step::Replace, 3}}},
      {"rename shared twice, then allowed", Failing(Step::Replace, 1, ERROR_SHARING_VIOLATION, 2), false,
       {Route::Atomic}, {{Step::Replace, 3}}},
      {"rename denied for good", Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever), false, {Route::InPlace},
       {{Step::Replace, kAllAttempts}, {Step::OpenInPlace, 1}, {Step::Flush, 2}}},
      {"rename shared for good", Failing(Step::Replace, 1, ERROR_SHARING_VIOLATION, kForever), false,
       {Route::InPlace}, {{Step::Replace, kAllAttempts}}},
      {"rename with POSIX semantics unknown", Failing(Step::PosixRename, 1, ERROR_INVALID_PARAMETER, kForever),
       false, {Route::Atomic}, {{Step::PosixRename, 1}}},
      {"rename with POSIX semantics not supported", Failing(Step::PosixRename, 1, ERROR_NOT_SUPPORTED, kForever),
       false, {Route::Atomic}, {{Step::PosixRename, 1}}},
      {"rename with POSIX semantics: a function unknown",
       Failing(Step::PosixRename, 1, ERROR_INVALID_FUNCTION, kForever), false, {Route::Atomic},
       {{Step::PosixRename, 1}}},
      {"rename with POSIX semantics not implemented",
       Failing(Step::PosixRename, 1, ERROR_CALL_NOT_IMPLEMENTED, kForever), false, {Route::Atomic},
       {{Step::PosixRename, 1}}},
      // ERROR_FILE_SYSTEM_LIMITATION, as exFAT, network and container volumes answer.
      {"rename with POSIX semantics beyond the file system", Failing(Step::PosixRename, 1, 665, kForever), false,
       {Route::Atomic}, {{Step::PosixRename, 1}, {Step::Replace, 1}}},
      // Any other answer from either rename: in place, where a plain overwrite may still
      // succeed, rather than a failed save.
      {"the rename fails otherwise", Failing(Step::Replace, 1, ERROR_WRITE_FAULT, kForever), false,
       {Route::InPlace}, {{Step::Replace, 1}, {Step::OpenInPlace, 1}}},
      {"the rename with POSIX semantics fails otherwise", Failing(Step::PosixRename, 1, ERROR_WRITE_FAULT), false,
       {Route::InPlace}, {{Step::PosixRename, 1}, {Step::DeleteProbe, 0}, {Step::OpenInPlace, 1}}},
      {"the rename with POSIX semantics: the volume went away",
       Failing(Step::PosixRename, 1, ERROR_DEV_NOT_EXIST), false, {Route::InPlace}, {{Step::OpenInPlace, 1}}},
      // Refused as in use while every handle shares delete (the delete probe opens), and
      // again while the probe is open: a file system that takes the class but not its
      // replace of an open target. The classic rename at once, without a pause.
      {"rename with POSIX semantics denied for good", Failing(Step::PosixRename, 1, ERROR_ACCESS_DENIED, kForever),
       false, {Route::Atomic}, {{Step::PosixRename, 2}, {Step::DeleteProbe, 1}, {Step::Replace, 1}}},
      {"rename with POSIX semantics shared for good",
       Failing(Step::PosixRename, 1, ERROR_SHARING_VIOLATION, kForever), false, {Route::Atomic},
       {{Step::PosixRename, 2}, {Step::DeleteProbe, 1}, {Step::Replace, 1}}},
      // A holder gone between the answer and the probe: the second answer, given while
      // the probe refuses new holders, decides.
      {"rename with POSIX semantics shared once, the holder gone at the probe",
       Failing(Step::PosixRename, 1, ERROR_SHARING_VIOLATION, 1), false, {Route::Atomic},
       {{Step::PosixRename, 2}, {Step::DeleteProbe, 1}, {Step::Replace, 1}}},
      // Refused as in use by a holder that shares no delete (the delete probe meets a
      // sharing violation): the rename with POSIX semantics again after each pause, then
      // in place; the classic rename never.
      {"rename with POSIX semantics held for good",
       Failing(Step::PosixRename, 1, ERROR_SHARING_VIOLATION, kForever)
           .And(Step::DeleteProbe, 1, ERROR_SHARING_VIOLATION, kForever),
       false, {Route::InPlace}, {{Step::PosixRename, kAllAttempts}, {Step::Replace, kAllAttempts}}},
      {"one budget: check shared twice, rename denied for good",
       Failing(Step::Check, 1, ERROR_SHARING_VIOLATION, 2).And(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever),
       false, {Route::InPlace}, {{Step::Replace, kAllAttempts - 2}}},
      {"rename denied, the file in place shared for good",
       Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever).And(Step::OpenInPlace, 1, ERROR_SHARING_VIOLATION,
                                                                     kForever),
       true, {Route::InPlace}, {{Step::OpenInPlace, 1}}},
      {"no right to replace, the file in place shared for good",
       Failing(Step::Probe, 1, ERROR_ACCESS_DENIED).And(Step::OpenInPlace, 1, ERROR_SHARING_VIOLATION, kForever),
       true, {Route::InPlace}, {{Step::OpenInPlace, kAllAttempts}}},
  };
  for (const Case& c : cases) {
    // The case is named in each check's message, not by SCOPED_TRACE: gtest keeps its trace
    // stack in a thread-local registry that a watcher thread clears, and under the emulated
    // 32-bit Wine that crashed or hung this loop at random (measured; not seen on win64).
    WriteBytes(target_, old);
    g_injection = c.injection;
    const RaisedError error = SaveChanged(target_);
    EXPECT_EQ(error.raised, c.raised) << c.name;
    if (c.raised) {
      EXPECT_EQ(error.className, "EFCreateError") << c.name;
      EXPECT_EQ(error.message, "Cannot create file " + target_) << c.name;
    }
    EXPECT_TRUE(ReadBytes(target_) == (c.raised ? old : saved)) << c.name << ": wrong bytes in the target";
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
    EXPECT_EQ(g_injection.routes, c.routes) << c.name;
    for (const auto& [step, count] : c.counts)
      EXPECT_EQ(g_injection.Seen(step), count) << c.name << ": step " << static_cast<int>(step);
  }
}

// A target that a new file would change goes in place at once, before any temporary file
// exists; the answers are those Windows gives for such files (see the opening comment).
// The final path (GetFinalPathNameByHandle) tells a name reached through a link that the
// system does not show as one; Wine tells none longer than MAX_PATH (ERROR_MORE_DATA
// whatever the buffer, measured), so those are answered here as Windows documents them:
// the length without the NUL, or the size needed with it when the buffer is too small.
enum class FinalPath {
  Real,
  Long,       // every path one folder level deeper, of `finalPathLevel` characters
  Unknown,    // none can be told (ERROR_PATH_NOT_FOUND: a volume without a drive letter)
  Elsewhere,  // a file's in another folder, as through a link the system does not show
  Upcased,    // a file's in other case, as the folder stores its name
};

struct IdentityAnswers {
  DWORD attributes = 0;  // added to the file's own
  DWORD links = 1;
  DWORD streamError = ERROR_SUCCESS;  // of the stream list; ERROR_SUCCESS: listed
  std::vector<std::wstring> streams = {L"::$DATA"};  // the list, when listed
  DWORD informationError = ERROR_SUCCESS;  // of the file's information
  FinalPath finalPath = FinalPath::Real;
  std::size_t finalPathLevel = 0;
  int finalPathCalls = 0;
  int informationErrorFrom = 1;  // the call that first gets informationError
  int informationCalls = 0;
} g_identity;

BOOL WINAPI AnswerInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
  if (g_identity.informationError && ++g_identity.informationCalls >= g_identity.informationErrorFrom)
    return SetLastError(g_identity.informationError), FALSE;
  if (!GetFileInformationByHandle(file, information)) return FALSE;
  information->dwFileAttributes |= g_identity.attributes;
  information->nNumberOfLinks = g_identity.links;
  return TRUE;
}

BOOL WINAPI AnswerInformationEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, LPVOID buffer, DWORD size) {
  if (infoClass != FileStreamInfo) return GetFileInformationByHandleEx(file, infoClass, buffer, size);
  if (g_identity.streamError) {
    SetLastError(g_identity.streamError);
    return FALSE;
  }
  // Entries 8-byte aligned, each pointing to the next, the last to none.
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t offset = 0;
  FILE_STREAM_INFO* previous = nullptr;
  for (const std::wstring& name : g_identity.streams) {
    const std::size_t length = offsetof(FILE_STREAM_INFO, StreamName) + name.size() * sizeof(wchar_t);
    if (offset + length > size) return SetLastError(ERROR_MORE_DATA), FALSE;
    auto* entry = reinterpret_cast<FILE_STREAM_INFO*>(bytes + offset);
    *entry = {};
    entry->StreamNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(entry->StreamName, name.data(), entry->StreamNameLength);
    if (previous) previous->NextEntryOffset = static_cast<DWORD>(reinterpret_cast<unsigned char*>(entry) -
                                                                 reinterpret_cast<unsigned char*>(previous));
    previous = entry;
    offset += (length + 7) & ~std::size_t{7};
  }
  return TRUE;
}

// The final path Wine gives, of a file or a folder, without its NUL; empty when it gives none.
std::wstring RealFinalPath(HANDLE file) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetFinalPathNameByHandleW(file, path, MAX_PATH, 0);
  return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

DWORD WINAPI AnswerFinalPath(HANDLE file, LPWSTR path, DWORD size, DWORD flags) {
  // A caller that asks for ever fails here instead of hanging the test.
  if (++g_identity.finalPathCalls > 64 || flags != 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::wstring answer = RealFinalPath(file);
  if (answer.empty() || g_identity.finalPath == FinalPath::Unknown) return SetLastError(ERROR_PATH_NOT_FOUND), 0;
  FILE_BASIC_INFO basic = {};
  const bool isFile = GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
                      !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  const std::size_t afterDrive = answer.find(L'\\', 4) + 1;  // "\\?\C:\"
  if (g_identity.finalPath == FinalPath::Long)
    answer.insert(afterDrive, std::wstring(g_identity.finalPathLevel - 1, L'p') + L"\\");
  if (g_identity.finalPath == FinalPath::Elsewhere && isFile) answer.insert(afterDrive, L"elsewhere\\");
  if (g_identity.finalPath == FinalPath::Upcased && isFile)
    CharUpperBuffW(answer.data(), static_cast<DWORD>(answer.size()));
  if (answer.size() >= size) return static_cast<DWORD>(answer.size() + 1);
  std::memcpy(path, answer.c_str(), (answer.size() + 1) * sizeof(wchar_t));
  return static_cast<DWORD>(answer.size());
}

// The file-information calls answer as Windows would for `g_identity`, or as the system does.
void AnswerAsWindows(FileReplaceCalls& calls, bool answer = true) {
  const FileReplaceCalls& system = FileReplaceSeam().System();
  calls.GetFileInformationByHandle = answer ? AnswerInformation : system.GetFileInformationByHandle;
  calls.GetFileInformationByHandleEx = answer ? AnswerInformationEx : system.GetFileInformationByHandleEx;
  calls.GetFinalPathNameByHandleW = answer ? AnswerFinalPath : system.GetFinalPathNameByHandleW;
}

// The budget's pauses grow from 20 ms, a scanner's hold, to 200 ms, five in all, about half
// a second, shared by every wait of the save.
TEST_F(SaveFaultTest, TheBudgetsPausesGrowFrom20To200Ms) {
  struct Case {
    const char* name;
    Injection injection;
    std::vector<DWORD> pausesMs;
  } const cases[] = {
      {"rename denied once", Failing(Step::Replace, 1, ERROR_ACCESS_DENIED), {20}},
      {"rename denied four times", Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, 4), {20, 40, 80, 160}},
      {"rename denied for good", Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever), {20, 40, 80, 160, 200}},
      {"check shared twice, rename denied for good",
       Failing(Step::Check, 1, ERROR_SHARING_VIOLATION, 2).And(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever),
       {20, 40, 80, 160, 200}},
  };
  for (const Case& c : cases) {
    WriteBytes(target_, kSmallIni);
    g_injection = c.injection;
    g_pausesMs.clear();
    EXPECT_FALSE(SaveChanged(target_).raised) << c.name;
    EXPECT_EQ(g_pausesMs, c.pausesMs) << c.name;
  }
}

// The check compares the target with its snapshot piece by piece, up to 1 MiB a read: a
// target whose last read gives one byte (a file of one byte, or of 1 MiB and one) is as
// unchanged as any, on either route.
TEST_F(SaveFaultTest, TheCheckTakesATargetWhoseLastReadIsOneByte) {
  std::string large = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n[Bulk]\r\nk=";
  large += std::string((1 << 20) + 1 - large.size() - 2, 'a') + "\r\n";
  ASSERT_EQ(large.size(), (1u << 20) + 1);
  struct Case {
    const char* name;
    std::string old;
    Injection injection;
    Route route;
  } const cases[] = {
      {"one byte, renamed over", "x", {}, Route::Atomic},
      {"one byte, in place", "x", Failing(Step::Probe, 1, ERROR_ACCESS_DENIED), Route::InPlace},
      {"1 MiB and one byte, renamed over", large, {}, Route::Atomic},
      {"1 MiB and one byte, in place", large, Failing(Step::Probe, 1, ERROR_ACCESS_DENIED), Route::InPlace},
  };
  for (const Case& c : cases) {
    WriteBytes(target_, c.old);
    g_injection = c.injection;
    const RaisedError error = SaveChanged(target_);
    EXPECT_FALSE(error.raised) << c.name << ": " << error.className << " " << error.message;
    EXPECT_NE(ReadBytes(target_).find("PendingFlag=0\r\n"), std::string::npos) << c.name;
    EXPECT_EQ(g_injection.routes, std::vector<Route>{c.route}) << c.name;
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
  }
}

TEST_F(SaveFaultTest, TargetsANewFileWouldChangeAreWrittenInPlace) {
  const std::string old = kSmallIni;
  WriteBytes(target_, old);
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);
  std::size_t realLength = 0;
  {
    const FileHandle file(CreateFileA(target_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      0, nullptr));
    realLength = RealFinalPath(file.get()).size();
  }
  ASSERT_GT(realLength, 0u);
  AnswerAsWindows(calls_);

  const std::vector<std::wstring> dataOnly = {L"::$DATA"};
  const DWORD none = ERROR_SUCCESS;
  constexpr std::size_t kName = sizeof "\\BST_UpdateInfo.ini" - 1;  // the folder's final path is that much shorter
  struct Case {
    const char* name;
    IdentityAnswers answers;
    Route route;
    std::size_t finalPathLength = 0;  // of the target, made so by FinalPath::Long
  } const cases[] = {
      {"a plain file", {0, 1, ERROR_SUCCESS, dataOnly}, Route::Atomic},
      {"encrypted", {FILE_ATTRIBUTE_ENCRYPTED, 1, ERROR_SUCCESS, dataOnly}, Route::InPlace},
      {"compressed", {FILE_ATTRIBUTE_COMPRESSED, 1, ERROR_SUCCESS, dataOnly}, Route::InPlace},
      {"sparse", {FILE_ATTRIBUTE_SPARSE_FILE, 1, ERROR_SUCCESS, dataOnly}, Route::InPlace},
      {"a reparse point", {FILE_ATTRIBUTE_REPARSE_POINT, 1, ERROR_SUCCESS, dataOnly}, Route::InPlace},
      {"a second hard link", {0, 2, ERROR_SUCCESS, dataOnly}, Route::InPlace},
      {"its information cannot be read", {0, 1, ERROR_SUCCESS, dataOnly, ERROR_ACCESS_DENIED}, Route::InPlace},
      {"its information refused when asked again",
       {0, 1, ERROR_SUCCESS, dataOnly, ERROR_ACCESS_DENIED, FinalPath::Real, 0, 0, 2}, Route::InPlace},
      {"a named stream", {0, 1, ERROR_SUCCESS, {L"::$DATA", L":Zone.Identifier:$DATA"}}, Route::InPlace},
      {"a named stream first", {0, 1, ERROR_SUCCESS, {L":thumb:$DATA", L"::$DATA"}}, Route::InPlace},
      {"more streams than the list holds", {0, 1, ERROR_MORE_DATA, {}}, Route::InPlace},
      {"streams that cannot be listed", {0, 1, ERROR_ACCESS_DENIED, {}}, Route::InPlace},
      {"no streams at all", {0, 1, ERROR_HANDLE_EOF, {}}, Route::Atomic},
      {"a file system without streams", {0, 1, ERROR_INVALID_FUNCTION, {}}, Route::Atomic},
      {"a redirector without streams", {0, 1, ERROR_NOT_SUPPORTED, {}}, Route::Atomic},
      {"a file system that does not know the stream list", {0, 1, ERROR_INVALID_PARAMETER, {}}, Route::Atomic},
      {"its final path one short of MAX_PATH", {0, 1, none, dataOnly, none, FinalPath::Long}, Route::Atomic,
       MAX_PATH - 1},
      {"its final path MAX_PATH long", {0, 1, none, dataOnly, none, FinalPath::Long}, Route::Atomic, MAX_PATH},
      {"its final path one over MAX_PATH", {0, 1, none, dataOnly, none, FinalPath::Long}, Route::Atomic,
       MAX_PATH + 1},
      {"its folder's final path MAX_PATH long", {0, 1, none, dataOnly, none, FinalPath::Long}, Route::Atomic,
       MAX_PATH + kName},
      {"its folder's final path one over MAX_PATH", {0, 1, none, dataOnly, none, FinalPath::Long}, Route::Atomic,
       MAX_PATH + 1 + kName},
      {"final paths of a thousand characters", {0, 1, none, dataOnly, none, FinalPath::Long}, Route::Atomic, 1000},
      {"no final path told", {0, 1, none, dataOnly, none, FinalPath::Unknown}, Route::InPlace},
      {"its final path in another folder", {0, 1, none, dataOnly, none, FinalPath::Elsewhere}, Route::InPlace},
      {"its final path in other case", {0, 1, none, dataOnly, none, FinalPath::Upcased}, Route::Atomic},
  };
  for (const Case& c : cases) {
    // Named in each message, not by SCOPED_TRACE (see above).
    WriteBytes(target_, old);
    g_identity = c.answers;
    if (c.finalPathLength) g_identity.finalPathLevel = c.finalPathLength - realLength;
    g_injection = {};
    EXPECT_FALSE(SaveChanged(target_).raised) << c.name;
    EXPECT_TRUE(ReadBytes(target_) == saved) << c.name << ": wrong bytes in the target";
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
    EXPECT_EQ(g_injection.routes, std::vector<Route>{c.route}) << c.name;
    EXPECT_EQ(g_injection.Seen(Step::CreateTemporary), c.route == Route::Atomic ? 1 : 0) << c.name;
    // The folder's and the target's, each asked again at most once with the size it needs.
    EXPECT_LE(g_identity.finalPathCalls, 4) << c.name;
  }
}

// A scanner's handle, which shares everything: Wine refuses the rename as NTFS does (with
// the classic rename; Windows 10's rename with POSIX semantics replaces it at once), and
// the save waits for it rather than giving up the atomic route.
TEST_F(SaveFaultTest, AScannersShortHoldIsWaitedForAndTheFileStillReplaced) {
  const std::string old = kSmallIni;
  WriteBytes(target_, old);
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);
  WriteBytes(target_, old);
  g_injection = {};
  g_holder.reset(CreateFileA(target_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(g_holder);
  EXPECT_FALSE(SaveChanged(target_).raised);
  // Only under Wine, and Windows before 10 1709: the rename with POSIX semantics replaces
  // the held file at the first attempt.
  if (UnderWine()) {
    EXPECT_FALSE(g_holder) << "the save never tried the rename twice";
  }
  // Asked once a save: Wine refuses that class; Windows 10 renames with it at once.
  EXPECT_EQ(g_injection.Seen(Step::PosixRename), 1);
  EXPECT_TRUE(ReadBytes(target_) == saved);
  EXPECT_EQ(g_injection.routes, std::vector<Route>{Route::Atomic});
}

// FILE_RENAME_INFORMATION (learn.microsoft.com): with POSIX semantics the rename replaces
// the target "even if there are existing handles to it", so "in use" comes from a holder
// that shares no delete. The save keeps that rename, waits the holder out and asks again;
// the classic rename, whose window loses another program's write, is never tried.
TEST_F(SaveFaultTest, APosixRenameRefusedByAHolderIsAskedAgainAfterAPause) {
  WriteBytes(target_, kSmallIni);
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);
  WriteBytes(target_, kSmallIni);
  // Refused while the holder is there, as Windows answers; once it has gone, Wine's own
  // answer (the class unknown) sends the save to the classic rename.
  g_injection = Failing(Step::PosixRename, 1, ERROR_SHARING_VIOLATION, 1);
  calls_.SetFileInformationByHandle = RecordRename;
  g_renameClasses.clear();
  g_holder.reset(CreateFileA(target_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(g_holder);
  EXPECT_FALSE(SaveChanged(target_).raised);
  EXPECT_FALSE(g_holder) << "the save never tried the rename twice";
  EXPECT_EQ(g_injection.Seen(Step::PosixRename), 2);
  EXPECT_EQ(g_injection.Seen(Step::DeleteProbe), 1) << "the holder, told apart from the file system";
  EXPECT_EQ(g_pausesMs, std::vector<DWORD>{20});
  // The mark, the rename with POSIX semantics as Wine answers it, then the classic one.
  EXPECT_EQ(g_renameClasses, (std::vector<int>{FileRenameInfo, kFileRenameInfoEx, FileRenameInfo}));
  EXPECT_TRUE(ReadBytes(target_) == saved);
  EXPECT_EQ(g_injection.routes, std::vector<Route>{Route::Atomic});
}

// NtFlushBuffersFileEx (learn.microsoft.com): a flush writes a file's data and metadata on
// NTFS, ReFS, FAT and exFAT. The renamed file is flushed after the rename and before the
// save reports success, so the rename is on the disk. Where that flush fails, the file
// already holds the new bytes, but the save cannot promise they last: "Stream write
// error", and nothing else is left in the folder.
TEST_F(SaveFaultTest, TheRenameIsFlushedBeforeTheSaveSucceeds) {
  WriteBytes(target_, kSmallIni);
  g_injection = {};
  g_stepOrder.clear();
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);
  EXPECT_EQ(g_stepOrder, (std::vector<Step>{Step::Flush, Step::MarkWhole, Step::Check, Step::Replace,
                                            Step::PosixRename, Step::Flush}));
  WriteBytes(target_, kSmallIni);
  g_injection = Failing(Step::Flush, 2);
  const RaisedError error = SaveChanged(target_);
  EXPECT_TRUE(error.raised);
  EXPECT_EQ(error.className, "EWriteError");
  EXPECT_TRUE(ReadBytes(target_) == saved) << "the rename was done before the flush";
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"});
}

// However the save comes to write in place, it opens the target as a plain overwrite does,
// sharing nothing: a reader that shares everything and holds the file past the save's
// budget makes it fail as a plain overwrite fails, with the old bytes kept (CreateFile:
// an open whose sharing does not allow the access of a handle already open fails with
// ERROR_SHARING_VIOLATION).
TEST_F(SaveFaultTest, InPlaceTheTargetIsNotSharedWithAReaderThatHoldsIt) {
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n";
  AnswerAsWindows(calls_);
  struct Case {
    const char* name;
    Injection injection;
    IdentityAnswers identity;
  } const cases[] = {
      {"no right to replace the target", Failing(Step::Probe, 1, ERROR_ACCESS_DENIED), {}},
      {"the temporary file refused", Failing(Step::CreateTemporary, 1, ERROR_ACCESS_DENIED), {}},
      {"a target a new file would change", {}, {0, 2}},
      // Without the rename with POSIX semantics (before Windows 10 1709, as under Wine) the
      // reader keeps the classic rename from replacing the file (MS-FSCC, see above).
      {"the rename refused while the reader holds the file",
       Failing(Step::PosixRename, 1, ERROR_INVALID_PARAMETER, kForever), {}},
  };
  for (const Case& c : cases) {
    WriteBytes(target_, old);
    g_injection = c.injection;
    g_identity = c.identity;
    FileHandle reader(CreateFileA(target_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader) << c.name;
    const RaisedError error = SaveChanged(target_);
    reader.reset();
    EXPECT_TRUE(error.raised) << c.name;
    EXPECT_EQ(error.className, "EFCreateError") << c.name;
    EXPECT_EQ(error.message, "Cannot create file " + target_) << c.name;
    EXPECT_EQ(ReadBytes(target_), old) << c.name;
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
    EXPECT_EQ(g_injection.routes, std::vector<Route>{Route::InPlace}) << c.name;
  }
}

// The names the folder lists for the save's search of its temporary files, in its order.
std::vector<std::string> ListedTemporaryNames(const std::string& target) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA((target + ".*.tmp").c_str(), &found));
  if (search) {
    do names.push_back(found.cFileName);
    while (FindNextFileA(search.get(), &found));
  }
  return names;
}

// Each save removes the temporary files that killed saves of its target left, and nothing
// else, wherever they are listed among names that only look like them, a folder of such a
// name, one that a process holds, and a second name of another file. The folder lists
// names in order, case aside (NTFS by its index, Wine sorts them: measured), so each case's
// names set the order: skipped entries before, between and after the abandoned ones.
TEST_F(SaveFaultTest, TheCleanUpRemovesEveryAbandonedTemporaryFileWhereverItIsListed) {
  enum class Kind { Abandoned, LooksLikeOne, Folder, Held, SecondName };
  struct Entry {
    std::string suffix;  // after "BST_UpdateInfo.ini"
    Kind kind;
  };
  const Entry abandoned1 = {".1-0-0.tmp", Kind::Abandoned}, abandoned5 = {".5-ab-0.tmp", Kind::Abandoned},
              abandoned9 = {".9f-0-1.tmp", Kind::Abandoned}, abandonedInCaps = {".E-0-0.TMP", Kind::Abandoned};
  const Entry oneGroup = {".0.tmp", Kind::LooksLikeOne}, twoGroups = {".2-0.tmp", Kind::LooksLikeOne},
              notHex = {".3-x-0.tmp", Kind::LooksLikeOne}, emptyGroup = {".4--0.tmp", Kind::LooksLikeOne},
              fourGroups = {".6-0-0-0.tmp", Kind::LooksLikeOne}, twoEnds = {".7-0-0.tmp.tmp", Kind::LooksLikeOne},
              backup = {".backup.tmp", Kind::LooksLikeOne};
  const Entry folder0 = {".0-0-0.tmp", Kind::Folder}, folder8 = {".8-0-0.tmp", Kind::Folder};
  const Entry held0 = {".0-0-0.tmp", Kind::Held}, heldC = {".c-0-0.tmp", Kind::Held};
  const Entry second0 = {".0-0-0.tmp", Kind::SecondName}, secondD = {".d-0-0.tmp", Kind::SecondName};
  struct Case {
    const char* name;
    std::vector<Entry> entries;  // in the order they are listed
    Injection injection = {};
    DWORD handleAttributes = 0;  // what every file's handle adds to its attributes
    bool slashes = false;        // the target named with '/' between folder and name
  } const cases[] = {
      {"a look-alike, then an abandoned file", {oneGroup, abandoned1}},
      {"an abandoned file, then a look-alike", {abandoned1, twoGroups}},
      {"abandoned files around a look-alike", {abandoned1, twoGroups, abandoned5}},
      {"look-alikes around abandoned files", {oneGroup, abandoned1, notHex, emptyGroup, abandoned5, fourGroups, twoEnds,
                                              abandoned9, backup}},
      {"a folder, then abandoned files", {folder0, abandoned1, abandoned5}},
      {"abandoned files around a folder", {abandoned5, folder8, abandoned9}},
      {"a held file, then an abandoned file", {held0, abandoned1}},
      {"abandoned files around a held file", {abandoned9, heldC, abandonedInCaps}},
      {"a second name, then an abandoned file", {second0, abandoned1}},
      {"abandoned files around a second name", {abandoned9, secondD, abandonedInCaps}},
      {"every kind, abandoned ones last", {oneGroup, twoGroups, notHex, emptyGroup, abandoned5, folder8, abandoned9,
                                           backup, heldC, secondD, abandonedInCaps}},
      {"abandoned files alone", {abandoned1, abandoned5, abandoned9, abandonedInCaps}},
      {"nothing to remove", {oneGroup, folder8, heldC, secondD}},
      // However the save goes on, and however the target is named.
      {"no right to replace the target", {oneGroup, abandoned1, abandoned9},
       Failing(Step::Probe, 1, ERROR_ACCESS_DENIED)},
      {"the temporary file refused", {oneGroup, abandoned1}, Failing(Step::CreateTemporary, 1, ERROR_ACCESS_DENIED)},
      {"the target named with '/'", {oneGroup, abandoned1}, {}, 0, true},
      // A link is skipped by its listed attributes, and again by its handle's (Windows
      // shows both; Wine neither).
      {"links by their handles", {abandoned1, abandoned9}, {}, FILE_ATTRIBUTE_REPARSE_POINT},
  };
  const ScratchFolder elsewhere;
  const std::string other = elsewhere / "other.ini";
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\n\r\n";
  for (const Case& c : cases) {
    WriteBytes(target_, old);
    WriteBytes(other, "not the save's\r\n");
    std::vector<std::string> listed, kept = {"BST_UpdateInfo.ini"};
    std::vector<FileHandle> holders;
    for (const Entry& entry : c.entries) {
      const std::string name = "BST_UpdateInfo.ini" + entry.suffix;
      const std::string path = folder_ + "\\" + name;
      listed.push_back(name);
      if (entry.kind != Kind::Abandoned || c.handleAttributes) kept.push_back(name);
      if (entry.kind == Kind::Folder) {
        MakeFolders(path);
      } else if (entry.kind == Kind::SecondName) {
        ASSERT_TRUE(CreateHardLinkA(path.c_str(), other.c_str(), nullptr)) << c.name << ": " << GetLastError();
      } else {
        WriteBytes(path, "[UpdateState]\r\n");
      }
      if (entry.kind == Kind::Held)
        holders.emplace_back(CreateFileA(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    }
    ASSERT_EQ(ListedTemporaryNames(target_), listed) << c.name << ": not listed in the order the case needs";

    g_injection = c.injection;
    g_identity = {};
    g_identity.attributes = c.handleAttributes;
    AnswerAsWindows(calls_, c.handleAttributes != 0);
    EXPECT_FALSE(SaveChanged(c.slashes ? folder_ + "/BST_UpdateInfo.ini" : target_).raised) << c.name;
    AnswerAsWindows(calls_, false);
    holders.clear();
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FolderEntries(folder_), kept) << c.name;
    EXPECT_EQ(ReadBytes(other), "not the save's\r\n") << c.name;
    for (const std::string& name : FolderEntries(folder_)) RemoveTree(folder_ + "\\" + name);
    RemoveTree(other);
  }

  // The save's own temporary file, which no one else may open while it is written, has a
  // name that the clean-up of a later save removes when a killed save leaves it.
  WriteBytes(target_, old);
  g_injection = {};
  g_watch.folder = folder_;
  EXPECT_FALSE(SaveChanged(target_).raised);
  g_watch.folder.clear();
  ASSERT_EQ(g_watch.names.size(), 1u);
  EXPECT_FALSE(g_watch.openedByOthers) << g_watch.names[0];
  WriteBytes(folder_ + "\\" + g_watch.names[0], old);
  EXPECT_FALSE(SaveChanged(target_).raised);
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << g_watch.names[0];
}

TEST_F(SaveFaultTest, FailedSaveOfANewFileLeavesNothingBehind) {
  for (const Step step : {Step::CreateTemporary, Step::Write, Step::Flush}) {
    g_injection = Failing(step, 1);
    EXPECT_TRUE(SaveChanged(target_).raised);
    EXPECT_TRUE(FolderEntries(folder_).empty()) << "step " << static_cast<int>(step);
  }
  // A rename that fails for good sends the new file in place: created, and nothing else.
  g_injection = Failing(Step::Replace, 1, ERROR_WRITE_FAULT, kForever);
  EXPECT_FALSE(SaveChanged(target_).raised);
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"});
  RemoveTree(target_);
  // In a folder that does not exist, as a plain overwrite would fail there.
  g_injection = {};
  const std::string missing = folder_ + "\\missing\\BST_UpdateInfo.ini";
  const RaisedError error = SaveChanged(missing);
  EXPECT_TRUE(error.raised);
  EXPECT_EQ(error.className, "EFCreateError");
  EXPECT_EQ(error.message, "Cannot create file " + missing);
  EXPECT_TRUE(FolderEntries(folder_).empty());
}

// Targets that cannot be replaced, without any injected fault.
TEST_F(SaveFaultTest, UnwritableTargetsFailWithCannotCreateFile) {
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\n\r\n";
  struct Case {
    const char* name;
    DWORD sharing;  // another handle holds the file open with this sharing; ~0: none
    bool readOnly;
    bool directory = false;  // a directory of the file's name, which reads as empty
    // Known from the attributes, before any temporary file is made. A holder is met only
    // by the check and the rename: nothing before them opens the file with an access
    // that takes part in sharing, so as not to refuse the holder's own writes.
    bool knownFirst = true;
  } const cases[] = {
      {"held open, others may read only", FILE_SHARE_READ, false, false, false},
      {"held open, others may read and write but not delete", FILE_SHARE_READ | FILE_SHARE_WRITE, false, false,
       false},
      {"read-only attribute", ~0u, true},
      {"a directory of the file's name", ~0u, false, true},
  };
  for (const Case& c : cases) {
    if (c.directory) {
      DeleteFileA(target_.c_str());
      MakeFolders(target_);
      WriteBytes(target_ + "\\inside.txt", "x");
    } else {
      WriteBytes(target_, old);
    }
    if (c.readOnly) SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_READONLY);
    FileHandle holder;
    if (c.sharing != ~0u)
      holder.reset(CreateFileA(target_.c_str(), GENERIC_READ, c.sharing, nullptr, OPEN_EXISTING, 0, nullptr));
    g_injection = {};
    const RaisedError error = SaveChanged(target_);
    holder.reset();
    SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(g_injection.Seen(Step::CreateTemporary) == 0, c.knownFirst) << c.name;
    EXPECT_TRUE(error.raised) << c.name;
    EXPECT_EQ(error.className, "EFCreateError") << c.name;
    EXPECT_EQ(error.message, "Cannot create file " + target_) << c.name;
    if (c.directory) {
      EXPECT_TRUE(GetFileAttributesA(target_.c_str()) & FILE_ATTRIBUTE_DIRECTORY) << c.name;
      EXPECT_EQ(FolderEntries(target_), std::vector<std::string>{"inside.txt"}) << c.name;
    } else {
      EXPECT_EQ(ReadBytes(target_), old) << c.name;
    }
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
    if (c.directory) RemoveTree(target_);
  }
}

// A full disk as the in-place route meets it: the target's own writes that would lengthen
// it are refused (ERROR_DISK_FULL, nothing written), those within its length go through;
// other files (the temporary file) have room.
bool IsTheTarget(HANDLE file) {
  char path[MAX_PATH * 4] = {};
  return GetFinalPathNameByHandleA(file, path, sizeof path, 0) < sizeof path &&
         std::string(path).ends_with("\\BST_UpdateInfo.ini");
}

BOOL WINAPI FullDiskForTheTarget(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  LARGE_INTEGER position = {}, length = {};
  const LARGE_INTEGER here = {};
  if (IsTheTarget(file) && SetFilePointerEx(file, here, &position, FILE_CURRENT) && GetFileSizeEx(file, &length) &&
      position.QuadPart + size > length.QuadPart) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return WriteFile(file, data, size, written, overlapped);
}

// A full disk as a sparse or compressed target meets it once lengthened: every write to it
// is refused; other files (the temporary file) have room.
BOOL WINAPI NoRoomInTheTarget(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (IsTheTarget(file)) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return WriteFile(file, data, size, written, overlapped);
}

RaisedError SavePendingName(const std::string& path, const std::string& pendingName) {
  return Save(path, [&](TMemIniFile& store) { store.WriteString("UpdateState", "PendingFN", pendingName); });
}

// In place, a longer text is given its length before the first byte is overwritten, so
// that a full disk refuses the save while the file is still whole; a shorter one needs no
// room. On the rename route the length is never asked for. SetEndOfFile (learn.microsoft.com)
// sets the file size; NTFS gives a file that is not sparse the allocation for it there and
// then, so a volume without room refuses the length itself (ERROR_DISK_FULL). Wine
// lengthens the Unix file with ftruncate, which leaves a hole and never runs out of room,
// so that answer is given through the Grow step's seam. A sparse or compressed file (which
// goes in place for that reason) is lengthened without the room being reserved: "When a
// file is sparse, the virtual-zero parts do not have physical disk space assigned"
// (learn.microsoft.com, Sparse Files), so its first write meets the full disk instead, and
// the save gives the file its old length back, as the tail past the old end holds no
// defined bytes.
TEST_F(SaveFaultTest, InPlaceALongerTextOnAFullDiskFailsBeforeAByteChanges) {
  const std::string old = LargeIni();
  const std::string longer(4096, 'L');
  const std::string shorter;  // as the tool saves: shorter than the loaded text
  const auto inPlace = [] { return Failing(Step::Probe, 1, ERROR_ACCESS_DENIED); };
  const auto renameRefused = [] { return Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever); };
  constexpr bool kSparse = true;
  struct Case {
    const char* name;
    Injection injection;
    const std::string& pendingName;
    bool raised;
    int grows;  // attempts at the lengthening
    bool sparse = false;  // lengthened without room: the first write to the target fails
  } const cases[] = {
      {"in place, longer, full disk", inPlace().And(Step::Grow, 1, ERROR_DISK_FULL, 1), longer, true, 1},
      {"in place, longer, quota exceeded", inPlace().And(Step::Grow, 1, 1295, 1), longer, true, 1},
      {"in place, longer, room", inPlace(), longer, false, 1},
      {"in place, shorter, full disk", inPlace(), shorter, false, 0},
      {"in place, longer, sparse on a full disk", inPlace(), longer, true, 1, kSparse},
      {"rename refused, longer, full disk", renameRefused().And(Step::Grow, 1, ERROR_DISK_FULL, 1), longer, true, 1},
      {"rename refused, longer, sparse on a full disk", renameRefused(), longer, true, 1, kSparse},
      {"rename refused, longer, room", renameRefused(), longer, false, 1},
      {"renamed, longer", {}, longer, false, 0},
  };
  for (const Case& c : cases) {
    WriteBytes(target_, old);
    g_injection = {};
    ASSERT_FALSE(SavePendingName(target_, c.pendingName).raised) << c.name;
    const std::string saved = ReadBytes(target_);
    WriteBytes(target_, old);
    g_injection = c.injection;
    calls_.WriteFile = c.sparse ? NoRoomInTheTarget : FullDiskForTheTarget;
    const RaisedError error = SavePendingName(target_, c.pendingName);
    calls_.WriteFile = ShortWrite;
    EXPECT_EQ(error.raised, c.raised) << c.name;
    if (c.raised) {
      EXPECT_EQ(error.className, "EWriteError") << c.name;
      EXPECT_EQ(error.message, "Stream write error") << c.name;
    }
    EXPECT_TRUE(ReadBytes(target_) == (c.raised ? old : saved)) << c.name << ": wrong bytes in the target";
    EXPECT_EQ(g_injection.Seen(Step::Grow), c.grows) << c.name;
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
  }
}

// The write that goes through, and how many bytes it wrote.
std::vector<DWORD> g_writeSizes;
BOOL WINAPI RecordWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  const BOOL done = WriteFile(file, data, size, written, overlapped);
  if (done) g_writeSizes.push_back(*written);
  return done;
}

// In place, an I/O error part-way through the writing leaves new bytes over old ones:
// the pieces written before it, then the old bytes from there on; the error is the write
// error, and no temporary file is made or left.
TEST_F(SaveFaultTest, InPlaceAWriteThatFailsPartWayLeavesNewBytesOverOld) {
  const std::string old = LargeIni();
  WriteBytes(target_, old);
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);
  ASSERT_LT(saved.size(), old.size());
  WriteBytes(target_, old);
  g_injection = Failing(Step::Probe, 1, ERROR_ACCESS_DENIED).And(Step::Write, 2, ERROR_WRITE_FAULT, 1);
  g_writeSizes.clear();
  calls_.WriteFile = RecordWrite;
  const RaisedError error = SaveChanged(target_);
  EXPECT_TRUE(error.raised);
  EXPECT_EQ(error.className, "EWriteError");
  EXPECT_EQ(error.message, "Stream write error");
  EXPECT_EQ(g_injection.routes, std::vector<Route>{Route::InPlace});
  ASSERT_EQ(g_writeSizes.size(), 1u) << "one piece written before the failing one";
  const std::size_t written = g_writeSizes[0];
  ASSERT_GT(written, 0u);
  const std::string after = ReadBytes(target_);
  ASSERT_EQ(after.size(), old.size()) << "the old end is cut off only once the new bytes are written";
  EXPECT_TRUE(after.compare(0, written, saved, 0, written) == 0) << "the new bytes before the failure";
  EXPECT_TRUE(after.compare(written, std::string::npos, old, written) == 0) << "the old bytes after it";
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"});
}

// What the save asks to be set on a file's basic information, and an error to answer with.
struct BasicInfoRequests {
  int calls = 0;
  std::string path;  // of the file whose times were set
  FILE_BASIC_INFO info = {};
  DWORD refuseWith = ERROR_SUCCESS;
} g_basicInfo;

BOOL WINAPI RecordBasicInfo(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, LPVOID info, DWORD size) {
  if (infoClass == FileBasicInfo && size >= sizeof(FILE_BASIC_INFO)) {
    ++g_basicInfo.calls;
    char path[MAX_PATH * 4] = {};
    if (GetFinalPathNameByHandleA(file, path, sizeof path, 0) < sizeof path) g_basicInfo.path = path;
    g_basicInfo.info = *static_cast<const FILE_BASIC_INFO*>(info);
    if (g_basicInfo.refuseWith != ERROR_SUCCESS) {
      SetLastError(g_basicInfo.refuseWith);
      return FALSE;
    }
  }
  return SetFileInformationByHandle(file, infoClass, info, size);
}

FILE_BASIC_INFO BasicInfoOf(const std::string& path) {
  FILE_BASIC_INFO info = {};
  const FileHandle file(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  EXPECT_TRUE(file && GetFileInformationByHandleEx(file.get(), FileBasicInfo, &info, sizeof info)) << path;
  return info;
}

// The renamed file keeps the target's creation time, as a file overwritten in place does:
// it is set on the temporary file, and only it (the other times are the save's own); a
// temporary file that cannot take it is dropped for the in-place route. Wine keeps no
// creation time it is given (it reports the last write time as a file's creation time,
// measured), so the time is seen where the
// writer sets it, through its SetFileInformationByHandle seam; only Windows shows the
// renamed file holding it.
TEST_F(SaveFaultTest, TheTargetsCreationTimeGoesOntoTheTemporaryFileOrTheSaveGoesInPlace) {
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n";
  const std::string saved = "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n";
  struct Case {
    const char* name;
    bool exists;
    DWORD refuseWith;
    int calls;
    Route route;
  } const cases[] = {
      {"an existing file", true, ERROR_SUCCESS, 1, Route::Atomic},
      {"the time refused", true, ERROR_ACCESS_DENIED, 1, Route::InPlace},
      {"a new file", false, ERROR_SUCCESS, 0, Route::Atomic},
  };
  calls_.SetFileInformationByHandle = RecordBasicInfo;
  for (const Case& c : cases) {
    DeleteFileA(target_.c_str());
    FILE_BASIC_INFO before = {};
    if (c.exists) {
      WriteBytes(target_, old);
      before = BasicInfoOf(target_);
      ASSERT_NE(before.CreationTime.QuadPart, 0) << c.name;
    }
    g_injection = {};
    g_basicInfo = {};
    g_basicInfo.refuseWith = c.refuseWith;
    EXPECT_FALSE(SaveChanged(target_).raised) << c.name;
    EXPECT_EQ(g_basicInfo.calls, c.calls) << c.name;
    if (c.calls) {
      EXPECT_EQ(g_basicInfo.info.CreationTime.QuadPart, before.CreationTime.QuadPart) << c.name;
      EXPECT_EQ(g_basicInfo.info.LastAccessTime.QuadPart, 0) << c.name;
      EXPECT_EQ(g_basicInfo.info.LastWriteTime.QuadPart, 0) << c.name;
      EXPECT_EQ(g_basicInfo.info.ChangeTime.QuadPart, 0) << c.name;
      EXPECT_EQ(g_basicInfo.info.FileAttributes, 0u) << c.name;
      EXPECT_TRUE(!g_basicInfo.path.empty() && !g_basicInfo.path.ends_with("\\BST_UpdateInfo.ini"))
          << c.name << ": set on " << g_basicInfo.path;
    }
    EXPECT_EQ(g_injection.routes, std::vector<Route>{c.route}) << c.name;
    EXPECT_EQ(ReadBytes(target_), saved) << c.name;
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
  }
}

}  // namespace

namespace {

// Another program's rewrite at the save's first check, which may change what the file is.
IdentityAnswers g_identityAfterRewrite;
std::string g_target;
std::string g_rewrite;
Step g_rewriteAt = Step::Check;
DWORD RewriteAtFirstCheck(Step step) {
  if (step == g_rewriteAt && ++g_injection.seen[static_cast<int>(step)] == 1) {
    if (!g_rewrite.empty()) WriteBytes(g_target, g_rewrite);
    g_identity = g_identityAfterRewrite;
    return ERROR_SUCCESS;
  }
  return InjectFault(step);
}

}  // namespace

// A redo after another program's write must not undo what that program made of the file:
// a second hard link, a named stream, new attributes (BY_HANDLE_FILE_INFORMATION,
// FILE_STREAM_INFO). The check reads them through its own handle; where they changed, the
// redo learns the target again and takes the route the new file needs.
TEST_F(SaveFaultTest, ARedoLearnsTheTargetAgainWhereWhatItIsChanged) {
  const std::string old = kSmallIni;
  const std::string theirs = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=theirs.exe\r\n\r\n";
  const std::string reset = "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n";
  const std::string ourReset = reset + "[Main]\r\nVersion=4.2\r\n\r\n";
  AnswerAsWindows(calls_);
  calls_.Fault = RewriteAtFirstCheck;
  const std::vector<std::wstring> dataOnly = {L"::$DATA"};
  struct Case {
    const char* name;
    std::string rewrite;  // empty: the bytes stay
    IdentityAnswers after;
    std::vector<Route> routes;
    Step at = Step::Check;  // the change comes as this step begins
  } const cases[] = {
      {"rewritten, the same file", theirs, {0, 1, ERROR_SUCCESS, dataOnly}, {Route::Atomic}},
      {"rewritten with a second name", theirs, {0, 2, ERROR_SUCCESS, dataOnly}, {Route::InPlace}},
      {"rewritten with a named stream", theirs, {0, 1, ERROR_SUCCESS, {L"::$DATA", L":thumb:$DATA"}},
       {Route::InPlace}},
      {"rewritten compressed", theirs, {FILE_ATTRIBUTE_COMPRESSED, 1, ERROR_SUCCESS, dataOnly}, {Route::InPlace}},
      // Made while the save wrote its temporary file: the check sees it, though the bytes stay.
      {"a second name alone", "", {0, 2, ERROR_SUCCESS, dataOnly}, {Route::InPlace}, Step::MarkWhole},
  };
  for (const Case& c : cases) {
    WriteBytes(target_, old);
    g_target = target_;
    g_identity = {0, 1, ERROR_SUCCESS, dataOnly};
    g_identityAfterRewrite = c.after;
    g_rewrite = c.rewrite;
    g_rewriteAt = c.at;
    g_injection = {};
    EXPECT_FALSE(SaveChanged(target_).raised) << c.name;
    EXPECT_TRUE(ReadBytes(target_) == (c.rewrite.empty() ? ourReset : reset)) << c.name << ": wrong bytes";
    EXPECT_EQ(g_injection.routes, c.routes) << c.name;
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
  }
}

namespace {

// A text whose pieces the test chooses.
class PiecedText final : public NewText {
public:
  explicit PiecedText(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
  std::uint64_t Size() const override {
    std::uint64_t size = 0;
    for (const std::string& piece : pieces_) size += piece.size();
    return size;
  }
  void HandOutPieces(const std::function<void(std::string_view)>& take) const override {
    for (const std::string& piece : pieces_) take(piece);
  }
  std::string Whole() const {
    std::string whole;
    for (const std::string& piece : pieces_) whole += piece;
    return whole;
  }

private:
  std::vector<std::string> pieces_;
};

std::string Bytes(std::size_t size, char first) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + i % 23);
  return bytes;
}

}  // namespace

// Every piece reaches the file whole, whatever its size, on each route: the rename, the
// target written in place, and the temporary file copied in place through a 1 MiB buffer
// after the rename was refused.
TEST_F(SaveFaultTest, PiecesOfEverySizeReachTheFileWhole) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const PiecedText text({"", Bytes(1, 'a'), Bytes(2, 'b'), "", Bytes(kMiB - 1, 'c'), Bytes(kMiB, 'd'),
                         Bytes(kMiB + 1, 'e'), Bytes(1, 'f')});
  const PiecedText oneByte({Bytes(1, 'z')});
  const PiecedText justOverABuffer({Bytes(kMiB + 1, 'y')});
  struct Case {
    const char* name;
    Injection injection;
    Route route;
  } const cases[] = {
      {"renamed", {}, Route::Atomic},
      {"in place", Failing(Step::Probe, 1, ERROR_ACCESS_DENIED), Route::InPlace},
      {"copied in place", Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever), Route::InPlace},
  };
  for (const Case& c : cases) {
    for (const PiecedText* pieces : {&text, &oneByte, &justOverABuffer}) {
      WriteBytes(target_, kSmallIni);
      g_injection = c.injection;
      RetryBudget budget;
      FileContent read = ReadSharedFile(target_, budget);
      EXPECT_NO_THROW(ReplaceSharedFile(target_, std::move(read), budget,
                                        [pieces](const FileContent&) -> const NewText& { return *pieces; }))
          << c.name;
      EXPECT_TRUE(ReadBytes(target_) == pieces->Whole()) << c.name << ": " << pieces->Size() << " bytes";
      EXPECT_EQ(g_injection.routes, std::vector<Route>{c.route}) << c.name;
      EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
    }
  }
}

namespace {

// A byte-range lock that another handle holds on the target from the save's check on,
// until the `releaseAt`-th pause (LockFileEx: ReadFile then fails with
// ERROR_LOCK_VIOLATION). Wine enforces no such lock, so the read answers as Windows does.
bool g_locked = false;
bool g_lockAtCheck = false;
int g_unlockAtPause = 0;
BOOL WINAPI ReadUnlessLocked(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (g_locked) return SetLastError(ERROR_LOCK_VIOLATION), FALSE;
  return ReadFile(file, buffer, size, read, overlapped);
}
DWORD LockAtCheck(Step step) {
  if (step == Step::Check && g_lockAtCheck) g_locked = true, g_lockAtCheck = false;
  return InjectFault(step);
}
void WINAPI UnlockAtPause(DWORD ms) {
  g_pausesMs.push_back(ms);
  if (static_cast<int>(g_pausesMs.size()) == g_unlockAtPause) g_locked = false;
}

}  // namespace

// A lock at the check is a moment's hold, as a sharing violation is: waited for within the
// budget, then the file replaced; held past it, the save goes in place, where the open
// that shares nothing fails as a plain overwrite would while the locker holds its handle.
TEST_F(SaveFaultTest, ALockAtTheCheckIsWaitedFor) {
  calls_.ReadFile = ReadUnlessLocked;
  calls_.Fault = LockAtCheck;
  calls_.Sleep = UnlockAtPause;
  WriteBytes(target_, kSmallIni);
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);
  for (const int unlockAt : {1, 3}) {
    WriteBytes(target_, kSmallIni);
    g_injection = {};
    g_pausesMs.clear();
    g_lockAtCheck = true;
    g_unlockAtPause = unlockAt;
    EXPECT_FALSE(SaveChanged(target_).raised) << unlockAt;
    g_locked = false;
    EXPECT_TRUE(ReadBytes(target_) == saved) << unlockAt;
    EXPECT_EQ(static_cast<int>(g_pausesMs.size()), unlockAt);
    EXPECT_EQ(g_injection.routes, std::vector<Route>{Route::Atomic}) << unlockAt;
  }
}

namespace {

// Another program moves the target away and writes a new file under its name as the
// second POSIX rename begins; a holder of the new file shares no delete.
std::string g_recreateAs;
DWORD RecreateAtSecondPosixRename(Step step) {
  const DWORD answer = InjectFault(step);
  if (step == Step::PosixRename && g_injection.Seen(step) == 2) {
    MoveFileA(g_target.c_str(), (g_target + ".moved").c_str());
    WriteBytes(g_target, g_recreateAs);
  }
  return answer;
}

}  // namespace

// The second "in use", while the delete probe is open, is the file system's refusal only
// if the name still means the checked file. Here it means a new one: the save is redone
// on the new file's bytes, and the classic rename, which would replace it unread, is not
// taken then.
TEST_F(SaveFaultTest, ANewFileUnderTheNameIsNoRefusalOfTheFileSystem) {
  const std::string theirs = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=theirs.exe\r\n\r\n[New]\r\nk=1\r\n\r\n";
  WriteBytes(target_, kSmallIni);
  g_target = target_;
  g_recreateAs = theirs;
  calls_.Fault = RecreateAtSecondPosixRename;
  g_injection = Failing(Step::PosixRename, 1, ERROR_SHARING_VIOLATION, 2);
  EXPECT_FALSE(SaveChanged(target_).raised);
  EXPECT_EQ(ReadBytes(target_), "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n[New]\r\nk=1\r\n\r\n");
  EXPECT_EQ(g_injection.routes, std::vector<Route>{Route::Atomic});
  RemoveTree(target_ + ".moved");
  EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"});
}
