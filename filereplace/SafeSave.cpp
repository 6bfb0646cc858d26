#include "filereplace/SafeSave.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/PathText.h"
#include "filereplace/FileIdentity.h"
#include "filereplace/FileReplaceTesting.h"
#include "filereplace/FileSecurity.h"

namespace filereplace {
namespace {

DWORD NoFault(Step) { return ERROR_SUCCESS; }
void NoRoute(Route) {}

const Calls kSystemCalls = {NoFault,
                            NoRoute,
                            WriteFile,
                            SetFileInformationByHandle,
                            GetFileInformationByHandle,
                            GetFileInformationByHandleEx,
                            GetFinalPathNameByHandleW,
                            GetSecurityInfo,
                            SetSecurityInfo,
                            Sleep};
constinit TestSeam<Calls> g_seam(kSystemCalls);

}  // namespace

TestSeam<Calls>& Seam() { return g_seam; }

}  // namespace filereplace

namespace {

using filereplace::Route;
using filereplace::Seam;
using filereplace::Step;

void Tell(Route route) { Seam()->route(route); }

// Runs `call` unless the seam fails `step`: the Win32 error, or ERROR_SUCCESS. A call
// that fails without setting an error still counts as failed.
template <class Call>
DWORD Attempt(Step step, Call call) {
  if (const DWORD injected = Seam()->fault(step)) return injected;
  if (call()) return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

bool IsSharingViolation(DWORD error) { return error == ERROR_SHARING_VIOLATION; }

// NTFS refuses a replacing rename with access denied while the target has any open
// handle, whoever holds it and whatever it shares (MS-FSCC, FileRenameInformation); a
// holder that does not share delete gives a sharing violation.
bool IsInUse(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

// Answers of a system that does not know the rename with POSIX semantics (before Windows
// 10 1709, other file systems, redirectors; Wine answers ERROR_INVALID_PARAMETER).
bool IsClassRefused(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Why a temporary file may not be made where a plain overwrite of the target still could
// be: no right to add files to the folder, no room for a new one, a name too long once
// suffixed or not valid there, a file system or redirector that cannot make it.
// winerror.h's ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

bool IsTemporaryRefusal(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return true;
    default:
      return false;
  }
}

bool IsNameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// Runs `call` again while `retry` says its error will pass, as long as the budget lasts.
template <class Budget, class Call>
DWORD AttemptWithin(Budget& budget, Step step, bool (*retry)(DWORD), Call call) {
  DWORD error = Attempt(step, call);
  while (error != ERROR_SUCCESS && retry(error) && budget.Pause()) error = Attempt(step, call);
  return error;
}

[[noreturn]] void FailWrite() { Raise<EWriteError>("Stream write error"); }

// A write that reports success with fewer bytes written is a failed write.
void WriteAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (Attempt(Step::Write, [&] { return Seam()->write(file, data, piece, &written, nullptr); }) ||
        written != piece)
      FailWrite();
    data += piece;
    size -= piece;
  }
}

void Flush(HANDLE file) {
  if (Attempt(Step::Flush, [&] { return FlushFileBuffers(file); })) FailWrite();
}

// True when `file` holds exactly `expected`, compared byte for byte: another program's
// write may keep the length and fall within one tick of the file's time.
bool Holds(HANDLE file, std::string_view expected) {
  LARGE_INTEGER size = {};
  const LARGE_INTEGER start = {};
  if (!GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) != expected.size() ||
      !SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
    return false;
  std::vector<char> buffer(std::min<std::size_t>(expected.size(), 1 << 20));
  while (!expected.empty()) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(std::min(buffer.size(), expected.size())), &read,
                  nullptr) ||
        read == 0 || std::memcmp(buffer.data(), expected.data(), read) != 0)
      return false;
    expected.remove_prefix(read);
  }
  return true;
}

// The handle's file deleted as the handle closes, through the handle: never another file
// that the name may have come to mean.
void DeleteThrough(FileHandle& file) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
  file.reset();
}

// "<target>.<pid>-<n>-<n>.tmp": new for every save of every process.
std::string TemporaryNameFor(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%lx-%x-%x.tmp", GetCurrentProcessId(), counter++, attempt);
  return target + suffix;
}

// True for the names TemporaryNameFor gives `targetName`, compared as Windows compares
// names; the folder search also matches short names, so it cannot decide alone.
bool IsTemporaryNameOf(std::string_view name, std::string_view targetName) {
  if (name.size() <= targetName.size() || _strnicmp(name.data(), targetName.data(), targetName.size()) != 0)
    return false;
  name.remove_prefix(targetName.size());
  for (const char separator : {'.', '-', '-'}) {
    if (name.empty() || name.front() != separator) return false;
    name.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < name.size() && std::isxdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    if (digits == 0) return false;
    name.remove_prefix(digits);
  }
  return name.size() == 4 && _strnicmp(name.data(), ".tmp", 4) == 0;
}

// The attributes a plain overwrite keeps and a new file can be given. Offline is left
// out: it tells that the data lives elsewhere, which a new file's data does not.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// FILE_INFO_BY_HANDLE_CLASS's FileRenameInfoEx, and its flags, of Windows 10 1709; the
// headers show them only to programs that need that version.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Renames the file open as `file` over `target`, with the given class: FileRenameInfo
// takes ReplaceIfExists, FileRenameInfoEx the flags, in the same place. The handle stays
// open until then, so that no one takes the temporary file for abandoned while it is in
// use.
bool RenameOver(HANDLE file, const std::string& target, FILE_INFO_BY_HANDLE_CLASS infoClass, DWORD flags) {
  const std::wstring name = WidePath(target);
  if (name.empty()) return false;
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  std::memcpy(info, &flags, sizeof flags);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  return SetFileInformationByHandle(file, infoClass, info, static_cast<DWORD>(buffer.size()));
}

}  // namespace

void SafeFileWriter::FailCreate() const { Raise<EFCreateError>("Cannot create file " + target_); }
void SafeFileWriter::FailChanged() const { Raise<ETargetChanged>("Cannot create file " + target_); }

SafeFileWriter::SafeFileWriter(std::string targetPath, TargetSnapshot original, RetryBudget& budget)
    : target_(std::move(targetPath)), original_(original), budget_(budget), finalFolder_(FinalFolderPathOf(target_)) {
  // Find out first whether the target could be written at all, so that the error and
  // its text are the ones a plain overwrite would give, before any bytes are written.
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  const DWORD attributesError = Attempt(Step::Attributes, [&] {
    attributes = GetFileAttributesA(target_.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
  });
  const bool exists = attributesError == ERROR_SUCCESS;
  if (!exists && attributesError != ERROR_FILE_NOT_FOUND && attributesError != ERROR_PATH_NOT_FOUND) FailCreate();

  FileSecurity security;
  FILE_BASIC_INFO times = {};
  bool keepsWhatItIs = true;
  if (exists) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) FailCreate();
    // Asks for what the rename needs of the target too, so that a target we may write but
    // not replace is known before any temporary file exists. A sharing violation means
    // another process holds it without letting others write or delete it.
    FileHandle probe;
    const DWORD error = AttemptWithin(budget_, Step::Probe, IsSharingViolation, [&] {
      probe.reset(CreateFileA(target_.c_str(), GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
      return static_cast<bool>(probe);
    });
    if (error == ERROR_ACCESS_DENIED) {
      // No right to delete it, so none to replace it: written in place, where a target we
      // may not write either fails as a plain overwrite would.
      RemoveAbandonedTemporaries();
      OpenInPlace();
      return;
    }
    if (error != ERROR_SUCCESS) FailCreate();
    // Let go at once: while a handle with data or delete access is open, another program's
    // open that does not share that access fails, and what follows takes a few
    // milliseconds under Wine. What the file is is read through a handle with no such
    // access, which takes no part in sharing (IoCheckShareAccess, learn.microsoft.com):
    // others' opens go through while it is held.
    probe.reset();
    const FileHandle look(CreateFileA(target_.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    keepsWhatItIs = look && IsOwnPlainFile(look.get(), target_, attributes, finalFolder_) &&
                    !HasStorageANewFileLoses(look.get()) &&
                    GetFileInformationByHandleEx(look.get(), FileBasicInfo, &times, sizeof times) &&
                    security.Read(target_, look.get());
  }
  RemoveAbandonedTemporaries();
  if (!keepsWhatItIs ||
      !CreateTemporary(exists && (attributes & kKeptAttributes) ? attributes & kKeptAttributes
                                                                 : FILE_ATTRIBUTE_NORMAL,
                       exists ? &times.CreationTime : nullptr, exists ? &security : nullptr))
    OpenInPlace();
}

bool SafeFileWriter::CreateTemporary(DWORD attributes, const LARGE_INTEGER* creationTime,
                                     const FileSecurity* security) {
  // Read back only when the rename is refused; delete access to rename through the
  // handle; held unshared, so that no one else opens it while it is ours.
  const DWORD access = GENERIC_READ | GENERIC_WRITE | DELETE | (security ? security->AccessToWrite() : 0);
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 16 && IsNameTaken(error); ++attempt) {
    temporaryName_ = TemporaryNameFor(target_, attempt);
    error = Attempt(Step::CreateTemporary, [&] {
      temporary_.reset(CreateFileA(temporaryName_.c_str(), access, 0, nullptr, CREATE_NEW, attributes, nullptr));
      return static_cast<bool>(temporary_);
    });
  }
  if (IsTemporaryRefusal(error)) return false;
  if (error != ERROR_SUCCESS) FailCreate();
  // The creation time, as a file overwritten in place keeps it; zero leaves a time as is.
  FILE_BASIC_INFO times = {};
  if (creationTime) times.CreationTime = *creationTime;
  if ((creationTime && !Seam()->setBasicInfo(temporary_.get(), FileBasicInfo, &times, sizeof times)) ||
      (security && !security->WriteTo(temporary_.get()))) {
    RemoveTemporary();
    return false;
  }
  return true;
}

void SafeFileWriter::RemoveTemporary() {
  if (temporary_) DeleteThrough(temporary_);
}

// The original's way, kept for where the atomic route cannot go: opened, or created,
// held exclusively while written, so that no one writes between the check and the
// overwrite and no reader sees the file half-written. The file is lengthened before the
// first write where the new bytes are more (GrowInPlace) and its old end cut off only once
// they are written, so that a save that fails before its first write leaves the file as
// it was; one that fails after it leaves new bytes over old ones.
void SafeFileWriter::OpenInPlace() {
  Tell(Route::InPlace);
  // A file that was absent is made only if it still is; one that was there, only opened.
  const DWORD disposition = original_.exists ? OPEN_EXISTING : CREATE_NEW;
  const DWORD error = AttemptWithin(budget_, Step::OpenInPlace, IsSharingViolation, [&] {
    inPlace_.reset(CreateFileA(target_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(inPlace_);
  });
  if ((original_.exists && error == ERROR_FILE_NOT_FOUND) || (!original_.exists && IsNameTaken(error)))
    FailChanged();
  if (error != ERROR_SUCCESS) FailCreate();
  const LARGE_INTEGER start = {};
  if (original_.exists &&
      (Attempt(Step::Check, [&] { return Holds(inPlace_.get(), original_.bytes); }) != ERROR_SUCCESS ||
       !SetFilePointerEx(inPlace_.get(), start, nullptr, FILE_BEGIN))) {
    inPlace_.reset();
    FailChanged();
  }
}

// A file that can be opened for deletion with no sharing is held by no one: a save that
// was killed left it. Only our own plain files are deleted: a link of such a name, or a
// second name of another file, is someone else's.
void SafeFileWriter::RemoveAbandonedTemporaries() const {
  const std::string folder = target_.substr(0, FileNameStart(target_));
  const std::string targetName = target_.substr(folder.size());
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA((target_ + ".*.tmp").c_str(), &found));
  if (!search) return;
  do {
    if (!IsTemporaryNameOf(found.cFileName, targetName) ||
        (found.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
      continue;
    const std::string path = folder + found.cFileName;
    FileHandle file(CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file && IsOwnPlainFile(file.get(), path, found.dwFileAttributes, finalFolder_)) DeleteThrough(file);
  } while (FindNextFileA(search.get(), &found));
}

SafeFileWriter::~SafeFileWriter() {
  if (committed_) return;
  RemoveTemporary();
  // Lengthened for the new bytes and none of them written: the tail past the old end
  // holds no defined bytes, so the file gets its old length back.
  if (inPlace_ && lengthBeforeGrowing_ >= 0 && !wroteInPlace_) {
    LARGE_INTEGER end = {};
    end.QuadPart = lengthBeforeGrowing_;
    if (SetFilePointerEx(inPlace_.get(), end, nullptr, FILE_BEGIN)) SetEndOfFile(inPlace_.get());
  }
}

bool SafeFileWriter::Restart(TargetSnapshot original) {
  if (!CanRestart()) return false;
  const LARGE_INTEGER start = {};
  if (!SetFilePointerEx(temporary_.get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(temporary_.get())) FailWrite();
  original_ = original;
  return true;
}

void SafeFileWriter::Write(const char* data, std::size_t size) {
  if (temporary_) return WriteAll(temporary_.get(), data, size);
  WriteAll(inPlace_.get(), data, size);
  wroteInPlace_ = true;
}

// The target, opened as `check`, still holds the bytes of the snapshot, or the snapshot
// had no file and there is none: then one attempt at the rename, without replacing a file
// that another program made meanwhile.
DWORD SafeFileWriter::ReplaceIfUnchanged() {
  // Shares reading and delete, not writing: no one writes from the check to the rename,
  // and the rename with POSIX semantics may replace the file under this handle.
  FileHandle check;
  const DWORD error = Attempt(Step::Check, [&] {
    check.reset(CreateFileA(target_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(check);
  });
  if (error == ERROR_FILE_NOT_FOUND) {
    if (original_.exists) FailChanged();
  } else if (error != ERROR_SUCCESS) {
    return error;  // a writer holds it (a sharing violation): in use, for a moment
  } else if (!original_.exists || !Holds(check.get(), original_.bytes)) {
    FailChanged();
  }
  const DWORD renamed = RenameOverTarget(check);
  if (!original_.exists && IsNameTaken(renamed)) FailChanged();
  return renamed;
}

// One attempt at the rename: with POSIX semantics, which replaces a target that others
// hold open with delete sharing, our check's handle among them; where the system does not
// know it, the classic one.
DWORD SafeFileWriter::RenameOverTarget(FileHandle& check) {
  const DWORD replace = original_.exists ? kRenameReplaceIfExists : 0;
  return Attempt(Step::Replace, [&] {
    if (!posixRenameRefused_) {
      const DWORD error = Attempt(Step::PosixRename, [&] {
        return RenameOver(temporary_.get(), target_, kFileRenameInfoEx, replace | kRenamePosixSemantics);
      });
      if (!IsClassRefused(error)) {
        SetLastError(error);
        return error == ERROR_SUCCESS;
      }
      posixRenameRefused_ = true;
    }
    // The classic rename is refused while any handle is open on the target, the check's
    // too (Windows before 10 1709, other file systems, Wine), so it goes now: a write that
    // another program makes from here until the rename is done is lost. The window is the
    // closing of the handle and the rename, about half a millisecond under Wine
    // (docs/ROBUSTNESS.md gives the figures of the last run).
    check.reset();
    return RenameOver(temporary_.get(), target_, FileRenameInfo, replace);
  });
}

void SafeFileWriter::Commit() {
  if (!temporary_) {
    if (!SetEndOfFile(inPlace_.get())) FailWrite();
    Flush(inPlace_.get());
    inPlace_.reset();
    committed_ = true;
    return;
  }
  Flush(temporary_.get());
  // A rename within one folder: atomic, unlike ReplaceFileA under Wine, which moves the
  // target away first. Refused while the target is in use, which lasts a moment when a
  // scanner holds it, or while the holder keeps it.
  DWORD error = ReplaceIfUnchanged();
  while (IsInUse(error) && budget_.Pause()) error = ReplaceIfUnchanged();
  if (error == ERROR_SUCCESS) {
    temporary_.reset();
    committed_ = true;
    Tell(Route::Atomic);
    return;
  }
  // Still in use: written in place, where a holder that lets no one write makes the open
  // fail as it always did.
  if (!IsInUse(error)) FailCreate();
  CopyTemporaryInPlace();
}

// Lengthened first and written over after: where the file system reserves the room (not
// for a sparse or compressed file), a disk that lacks it refuses the length while every
// old byte is still there, rather than a write half-way through the file.
void SafeFileWriter::GrowInPlace(std::uint64_t size) {
  LARGE_INTEGER current = {};
  if (!GetFileSizeEx(inPlace_.get(), &current)) FailWrite();
  if (size <= static_cast<std::uint64_t>(current.QuadPart)) return;
  lengthBeforeGrowing_ = current.QuadPart;
  LARGE_INTEGER end = {};
  end.QuadPart = static_cast<LONGLONG>(size);
  const LARGE_INTEGER start = {};
  if (Attempt(Step::Grow,
              [&] { return SetFilePointerEx(inPlace_.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(inPlace_.get()); }) ||
      !SetFilePointerEx(inPlace_.get(), start, nullptr, FILE_BEGIN))
    FailWrite();
}

void SafeFileWriter::CopyTemporaryInPlace() {
  std::vector<char> buffer(1 << 20);
  OpenInPlace();
  LARGE_INTEGER start = {};
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(temporary_.get(), &size)) FailWrite();
  GrowInPlace(static_cast<std::uint64_t>(size.QuadPart));
  if (!SetFilePointerEx(temporary_.get(), start, nullptr, FILE_BEGIN)) FailWrite();
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(temporary_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) FailWrite();
    if (read == 0) break;
    WriteAll(inPlace_.get(), buffer.data(), read);
    wroteInPlace_ = true;
  }
  if (!SetEndOfFile(inPlace_.get())) FailWrite();
  Flush(inPlace_.get());
  inPlace_.reset();
  RemoveTemporary();
  committed_ = true;
}
