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
//   and redirectors that lack it with ERROR_NOT_SUPPORTED or ERROR_INVALID_FUNCTION.
// - CreateFile: ERROR_ACCESS_DENIED without the access asked for (DELETE, to replace);
//   ERROR_DISK_FULL, ERROR_DISK_QUOTA_EXCEEDED (1295) and ERROR_FILENAME_EXCED_RANGE where
//   a new name cannot be made; ERROR_FILE_EXISTS for CREATE_NEW on a taken name.
// - WriteFile: success with lpNumberOfBytesWritten below the bytes asked for, and the
//   last error left as it was.
// - GetFileAttributes: failures other than ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND
//   (ERROR_ACCESS_DENIED on a folder we may not list) say nothing about the file's absence.
// - BY_HANDLE_FILE_INFORMATION (nNumberOfLinks, FILE_ATTRIBUTE_ENCRYPTED, _COMPRESSED,
//   _SPARSE_FILE, _REPARSE_POINT) and GetFileInformationByHandleEx's FileStreamInfo
//   (FILE_STREAM_INFO, "::$DATA" the unnamed data stream; ERROR_HANDLE_EOF for none,
//   ERROR_INVALID_FUNCTION on a file system without streams, as Wine answers, measured).
// Wine keeps no encryption, compression, sparse ranges or named streams, so those answers
// are given through the writer's file-information calls; only Windows shows that the
// temporary file would really have lost them.
//
// Check: Fault injection in the save
// Tried: Through TMemIniFile::UpdateFile on a 1.2 MiB file, each step made to fail:
// reading the attributes, creating the temporary file, the first, second and last write,
// a short write that reports success, the flush, the rename over the target; also the same
// on a file that does not exist yet. Refusals that a plain overwrite would not meet:
// creating the temporary file denied, the disk or quota full, the name too long, a
// redirector that cannot; no right to replace the target. A target in use (access denied
// or a sharing violation, as NTFS answers while a scanner holds it) passing and
// never-ending, within one budget for the save; the rename with POSIX semantics refused.
// A target that a new file would change: encrypted, compressed, sparse, a reparse point,
// a second hard link, named streams. Unwritable targets for real: a directory of the
// file's name, the file held open by another handle that lets others only read, or read
// and write but not delete, the read-only attribute; and a real holder that shares
// everything and lets go.
// Expected: Target keeps its old bytes (or stays absent), no temporary file in the
// folder; EFCreateError "Cannot create file <path>" for creation and rename, EWriteError
// "Stream write error" for writes and flush. A refused temporary file, a target we may not
// replace, one in use past the budget, or one a new file would change: the new bytes
// written in place, and no temporary file made where the refusal is known first. A passing
// refusal: saved by rename. The save goes through once the fault is gone.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "handles/KernelHandles.h"
#include "filereplace/FileIdentity.h"
#include "ini/MemIniFile.h"
#include "filereplace/SafeSave.h"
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
  int seen[SafeFileWriter::kStepCount] = {};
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

DWORD InjectFault(Step step) {
  const int count = ++g_injection.seen[static_cast<int>(step)];
  if (step == Step::Replace && count == 2) g_holder.reset();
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

// Loads `path`, resets the pending record as the tool does and saves: shorter than before,
// so that a save in place must cut off the old end.
RaisedError SaveChanged(const std::string& path) {
  try {
    TMemIniFile store(path);
    store.WriteInteger("UpdateState", "PendingFlag", 0);
    store.WriteString("UpdateState", "PendingFN", "");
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
    g_shortWriteAt = g_writes = 0;
    SafeFileWriter::SetFaultHookForTesting(InjectFault);
    SafeFileWriter::SetRouteHookForTesting(RecordRoute);
    SafeFileWriter::SetWriteCallForTesting(ShortWrite);
  }
  void TearDown() override {
    g_holder.reset();
    SafeFileWriter::SetFaultHookForTesting(nullptr);
    SafeFileWriter::SetRouteHookForTesting(nullptr);
    SafeFileWriter::SetWriteCallForTesting(nullptr);
    SetFileIdentityCallsForTesting(nullptr);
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
      {"replacing the target", Failing(Step::Replace, 1), none, "EFCreateError", createError},
      {"the rename with POSIX semantics", Failing(Step::PosixRename, 1), none, "EFCreateError", createError},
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
    Step counted;
    int attempts;  // occurrences of the counted step
  } const cases[] = {
      {"creating the temporary file denied", Failing(Step::CreateTemporary, 1, ERROR_ACCESS_DENIED), false,
       {Route::InPlace}, Step::CreateTemporary, 1},
      {"disk full on creating the temporary file", Failing(Step::CreateTemporary, 1, ERROR_DISK_FULL), false,
       {Route::InPlace}, Step::CreateTemporary, 1},
      {"quota exceeded on creating the temporary file", Failing(Step::CreateTemporary, 1, 1295), false,
       {Route::InPlace}, Step::CreateTemporary, 1},
      {"temporary name too long", Failing(Step::CreateTemporary, 1, ERROR_FILENAME_EXCED_RANGE), false,
       {Route::InPlace}, Step::CreateTemporary, 1},
      {"a redirector that cannot make it", Failing(Step::CreateTemporary, 1, ERROR_NOT_SUPPORTED), false,
       {Route::InPlace}, Step::CreateTemporary, 1},
      {"temporary names taken twice", Failing(Step::CreateTemporary, 1, ERROR_FILE_EXISTS, 2), false,
       {Route::Atomic}, Step::CreateTemporary, 3},
      {"no right to replace the target", Failing(Step::Probe, 1, ERROR_ACCESS_DENIED), false, {Route::InPlace},
       Step::CreateTemporary, 0},
      {"rename denied twice, then allowed", Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, 2), false,
       {Route::Atomic}, Step::Replace, 3},
      {"rename shared twice, then allowed", Failing(Step::Replace, 1, ERROR_SHARING_VIOLATION, 2), false,
       {Route::Atomic}, Step::Replace, 3},
      {"rename denied for good", Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever), false, {Route::InPlace},
       Step::Replace, kAllAttempts},
      {"rename shared for good", Failing(Step::Replace, 1, ERROR_SHARING_VIOLATION, kForever), false,
       {Route::InPlace}, Step::Replace, kAllAttempts},
      {"rename with POSIX semantics unknown", Failing(Step::PosixRename, 1, ERROR_INVALID_PARAMETER, kForever),
       false, {Route::Atomic}, Step::PosixRename, 1},
      {"rename with POSIX semantics not supported", Failing(Step::PosixRename, 1, ERROR_NOT_SUPPORTED, kForever),
       false, {Route::Atomic}, Step::PosixRename, 1},
      {"rename with POSIX semantics denied twice", Failing(Step::PosixRename, 1, ERROR_ACCESS_DENIED, 2), false,
       {Route::Atomic}, Step::PosixRename, 3},
      {"first open shared twice, then allowed", Failing(Step::Probe, 1, ERROR_SHARING_VIOLATION, 2), false,
       {Route::Atomic}, Step::Probe, 3},
      {"first open shared for good", Failing(Step::Probe, 1, ERROR_SHARING_VIOLATION, kForever), true, {},
       Step::Probe, kAllAttempts},
      {"one budget: first open shared twice, rename denied for good",
       Failing(Step::Probe, 1, ERROR_SHARING_VIOLATION, 2).And(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever),
       false, {Route::InPlace}, Step::Replace, kAllAttempts - 2},
      {"rename denied, the file in place shared for good",
       Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever).And(Step::OpenInPlace, 1, ERROR_SHARING_VIOLATION,
                                                                     kForever),
       true, {Route::InPlace}, Step::OpenInPlace, 1},
      {"no right to replace, the file in place shared for good",
       Failing(Step::Probe, 1, ERROR_ACCESS_DENIED).And(Step::OpenInPlace, 1, ERROR_SHARING_VIOLATION, kForever),
       true, {Route::InPlace}, Step::OpenInPlace, kAllAttempts},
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
    EXPECT_EQ(g_injection.Seen(c.counted), c.attempts) << c.name;
  }
}

// A target that a new file would change goes in place at once, before any temporary file
// exists; the answers are those Windows gives for such files (see the opening comment).
struct IdentityAnswers {
  DWORD attributes = 0;  // added to the file's own
  DWORD links = 1;
  DWORD streamError = ERROR_SUCCESS;  // of the stream list; ERROR_SUCCESS: listed
  std::vector<std::wstring> streams;  // the list, when listed
} g_identity;

BOOL WINAPI AnswerInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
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

const FileIdentityCalls kAnswers = {AnswerInformation, AnswerInformationEx};

TEST_F(SaveFaultTest, TargetsANewFileWouldChangeAreWrittenInPlace) {
  const std::string old = LargeIni();
  WriteBytes(target_, old);
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);
  SetFileIdentityCallsForTesting(&kAnswers);

  const std::vector<std::wstring> dataOnly = {L"::$DATA"};
  struct Case {
    const char* name;
    IdentityAnswers answers;
    Route route;
  } const cases[] = {
      {"a plain file", {0, 1, ERROR_SUCCESS, dataOnly}, Route::Atomic},
      {"encrypted", {FILE_ATTRIBUTE_ENCRYPTED, 1, ERROR_SUCCESS, dataOnly}, Route::InPlace},
      {"compressed", {FILE_ATTRIBUTE_COMPRESSED, 1, ERROR_SUCCESS, dataOnly}, Route::InPlace},
      {"sparse", {FILE_ATTRIBUTE_SPARSE_FILE, 1, ERROR_SUCCESS, dataOnly}, Route::InPlace},
      {"a reparse point", {FILE_ATTRIBUTE_REPARSE_POINT, 1, ERROR_SUCCESS, dataOnly}, Route::InPlace},
      {"a second hard link", {0, 2, ERROR_SUCCESS, dataOnly}, Route::InPlace},
      {"a named stream", {0, 1, ERROR_SUCCESS, {L"::$DATA", L":Zone.Identifier:$DATA"}}, Route::InPlace},
      {"a named stream first", {0, 1, ERROR_SUCCESS, {L":thumb:$DATA", L"::$DATA"}}, Route::InPlace},
      {"more streams than the list holds", {0, 1, ERROR_MORE_DATA, {}}, Route::InPlace},
      {"streams that cannot be listed", {0, 1, ERROR_ACCESS_DENIED, {}}, Route::InPlace},
      {"no streams at all", {0, 1, ERROR_HANDLE_EOF, {}}, Route::Atomic},
      {"a file system without streams", {0, 1, ERROR_INVALID_FUNCTION, {}}, Route::Atomic},
      {"a redirector without streams", {0, 1, ERROR_NOT_SUPPORTED, {}}, Route::Atomic},
  };
  for (const Case& c : cases) {
    // Named in each message, not by SCOPED_TRACE (see above).
    WriteBytes(target_, old);
    g_identity = c.answers;
    g_injection = {};
    EXPECT_FALSE(SaveChanged(target_).raised) << c.name;
    EXPECT_TRUE(ReadBytes(target_) == saved) << c.name << ": wrong bytes in the target";
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
    EXPECT_EQ(g_injection.routes, std::vector<Route>{c.route}) << c.name;
    EXPECT_EQ(g_injection.Seen(Step::CreateTemporary), c.route == Route::Atomic ? 1 : 0) << c.name;
  }
}

// A scanner's handle, which shares everything: Wine refuses the rename as NTFS does (with
// the classic rename; Windows 10's rename with POSIX semantics replaces it at once), and
// the save waits for it rather than giving up the atomic route.
TEST_F(SaveFaultTest, AScannersShortHoldIsWaitedForAndTheFileStillReplaced) {
  const std::string old = LargeIni();
  WriteBytes(target_, old);
  ASSERT_FALSE(SaveChanged(target_).raised);
  const std::string saved = ReadBytes(target_);
  WriteBytes(target_, old);
  g_injection = {};
  g_holder.reset(CreateFileA(target_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(g_holder);
  EXPECT_FALSE(SaveChanged(target_).raised);
  EXPECT_FALSE(g_holder) << "the save never tried the rename twice";
  // Asked once a save: Wine refuses that class; Windows 10 renames with it at once.
  EXPECT_EQ(g_injection.Seen(Step::PosixRename), 1);
  EXPECT_TRUE(ReadBytes(target_) == saved);
  EXPECT_EQ(g_injection.routes, std::vector<Route>{Route::Atomic});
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
  } const cases[] = {
      {"held open, others may read only", FILE_SHARE_READ, false},
      // The first open asks for delete access too, which such a holder refuses: known
      // before any temporary file is made, as the exclusive open of a plain overwrite
      // would be refused.
      {"held open, others may read and write but not delete", FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"read-only attribute", ~0u, true},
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
    EXPECT_EQ(g_injection.Seen(Step::CreateTemporary), 0) << c.name;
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

// A full disk as the in-place route meets it: the target's own writes that would lengthen
// it are refused (ERROR_DISK_FULL, nothing written), those within its length go through;
// other files (the temporary file) have room.
BOOL WINAPI FullDiskForTheTarget(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  char path[MAX_PATH * 4] = {};
  LARGE_INTEGER position = {}, length = {};
  const LARGE_INTEGER here = {};
  if (GetFinalPathNameByHandleA(file, path, sizeof path, 0) < sizeof path &&
      std::string(path).ends_with("\\BST_UpdateInfo.ini") && SetFilePointerEx(file, here, &position, FILE_CURRENT) &&
      GetFileSizeEx(file, &length) && position.QuadPart + size > length.QuadPart) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return WriteFile(file, data, size, written, overlapped);
}

RaisedError SavePendingName(const std::string& path, const std::string& pendingName) {
  try {
    TMemIniFile store(path);
    store.WriteString("UpdateState", "PendingFN", pendingName);
    store.UpdateFile();
  } catch (const Exception& error) {
    return {true, error.ClassName(), error.Message()};
  }
  return {};
}

// In place, a longer text is given its length before the first byte is overwritten, so
// that a full disk refuses the save while the file is still whole; a shorter one needs no
// room. On the rename route the length is never asked for.
TEST_F(SaveFaultTest, InPlaceALongerTextOnAFullDiskFailsBeforeAByteChanges) {
  const std::string old = LargeIni();
  const std::string longer(4096, 'L');
  const std::string shorter;  // as the tool saves: shorter than the loaded text
  const auto inPlace = [] { return Failing(Step::Probe, 1, ERROR_ACCESS_DENIED); };
  const auto renameRefused = [] { return Failing(Step::Replace, 1, ERROR_ACCESS_DENIED, kForever); };
  struct Case {
    const char* name;
    Injection injection;
    const std::string& pendingName;
    bool raised;
    int grows;  // attempts at the lengthening
  } const cases[] = {
      {"in place, longer, full disk", inPlace().And(Step::Grow, 1, ERROR_DISK_FULL, 1), longer, true, 1},
      {"in place, longer, quota exceeded", inPlace().And(Step::Grow, 1, 1295, 1), longer, true, 1},
      {"in place, longer, room", inPlace(), longer, false, 1},
      {"in place, shorter, full disk", inPlace(), shorter, false, 0},
      {"rename refused, longer, full disk", renameRefused().And(Step::Grow, 1, ERROR_DISK_FULL, 1), longer, true, 1},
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
    SafeFileWriter::SetWriteCallForTesting(FullDiskForTheTarget);
    const RaisedError error = SavePendingName(target_, c.pendingName);
    SafeFileWriter::SetWriteCallForTesting(ShortWrite);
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

}  // namespace
