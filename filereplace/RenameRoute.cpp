// The rename route: the new bytes in a temporary file beside the target, which then takes
// the target's place in one rename.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "filereplace/FileIdentity.h"
#include "filereplace/FileReplaceTesting.h"
#include "filereplace/FileSecurity.h"
#include "filereplace/SafeSave.h"
#include "filereplace/SaveSteps.h"

using namespace filereplace::steps;
using filereplace::Seam;
using filereplace::Step;

namespace {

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

// "<target>.<pid>-<n>-<n>.tmp": new for every save of every process.
std::string TemporaryNameFor(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%lx-%x-%x.tmp", GetCurrentProcessId(), counter++, attempt);
  return target + suffix;
}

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

bool SafeFileWriter::Restart(TargetSnapshot original) {
  if (!CanRestart()) return false;
  const LARGE_INTEGER start = {};
  if (!SetFilePointerEx(temporary_.get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(temporary_.get())) FailWrite();
  original_ = original;
  return true;
}

// The target, opened as `check`, still holds the bytes of the snapshot, or the snapshot
// had no file and there is none: then one attempt at the rename, without replacing a file
// that another program made meanwhile.
DWORD SafeFileWriter::ReplaceIfUnchanged() {
  // Shares reading and delete, not writing: no one writes while it is open, and the rename
  // with POSIX semantics may replace the file under it. It stays open through that rename;
  // the classic one closes it first (RenameOverTarget).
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
      if (!IsClassRefused(error) && !IsInUse(error)) {
        SetLastError(error);
        return error == ERROR_SUCCESS;
      }
      // Unknown, or refused as in use: a file system or redirector that takes the class
      // but not its replace of an open target refuses it while our check's handle is open,
      // at every try, and a holder that shares no delete refuses both renames alike. So
      // the classic rename from here on, at once.
      posixRenameRefused_ = true;
    }
    // The classic rename, where the system does not know the other (IsClassRefused) or it
    // was refused as in use, is refused while any handle is open on the target, the
    // check's too, so that handle goes now: a write that another program makes from here
    // until the rename is done is lost; docs/ROBUSTNESS.md measures that window under Wine.
    check.reset();
    return RenameOver(temporary_.get(), target_, FileRenameInfo, replace);
  });
}
