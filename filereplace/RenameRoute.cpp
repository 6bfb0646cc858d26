// The rename route: the new bytes in a temporary file beside the target, which then takes
// the target's place in one rename.

#include "filereplace/FileReplaceTesting.h"
#include "filereplace/FileSecurity.h"
#include "filereplace/Replacement.h"
#include "filereplace/SaveSteps.h"

using namespace filereplace::steps;
using filereplace::Step;

namespace {

// winerror.h's ERROR_DISK_QUOTA_EXCEEDED and ERROR_FILE_SYSTEM_LIMITATION, which
// mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;
constexpr DWORD kFileSystemLimitation = 665;

// Answers of a system that does not know the rename with POSIX semantics: Windows before
// 10 1709, file systems and redirectors without it (exFAT, network and container volumes
// answer ERROR_FILE_SYSTEM_LIMITATION), and Wine (ERROR_INVALID_PARAMETER).
bool IsPosixRenameUnknown(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_CALL_NOT_IMPLEMENTED || error == kFileSystemLimitation;
}

// Why a temporary file may not be made where a plain overwrite of the target still could
// be. No right to add files to the folder, no room for a new one, a name too long once
// suffixed or not valid there, or a file system or redirector that cannot make it.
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

}  // namespace

bool Replacement::CreateTemporary(DWORD attributes, const LARGE_INTEGER* creationTime, const FileSecurity* security) {
  // Read back only when the rename is refused; delete access to rename through the
  // handle; held unshared, so that no one else opens it while it is ours.
  const DWORD access = GENERIC_READ | GENERIC_WRITE | DELETE | (security ? security->AccessToWrite() : 0);
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 16 && IsNameTaken(error); ++attempt) {
    temporaryName_ = filereplace::leftovers::PartWrittenName(target_, attempt);
    error = Attempt(Step::CreateTemporary, [&] {
      temporary_.reset(
          FileReplaceSeam()->CreateFileA(temporaryName_.c_str(), access, 0, nullptr, CREATE_NEW, attributes, nullptr));
      return static_cast<bool>(temporary_);
    });
  }
  if (IsTemporaryRefusal(error)) return false;
  if (error != ERROR_SUCCESS) FailCreate();
  // The creation time, as a file overwritten in place keeps it; zero leaves a time as is.
  FILE_BASIC_INFO times = {};
  if (creationTime) times.CreationTime = *creationTime;
  if ((creationTime && !FileReplaceSeam()->SetFileInformationByHandle(temporary_.get(), FileBasicInfo, &times, sizeof times)) ||
      (security && !security->WriteTo(temporary_.get()))) {
    RemoveTemporary();
    return false;
  }
  return true;
}

void Replacement::RemoveTemporary() {
  if (temporary_) DeleteThrough(temporary_);
}

// The name tells the next run whether the file is whole: only a whole one may become the
// target again. The flush puts the name on the disk before the rename that needs it. A
// mark that fails leaves a leftover that the next run only removes.
bool Replacement::MarkTemporaryWhole(bool whole) {
  const std::string name = whole ? filereplace::leftovers::WholeName(temporaryName_) : temporaryName_;
  if (Attempt(Step::MarkWhole, [&] {
        return RenameThrough(temporary_.get(), name, false, 0) && FlushFileBuffers(temporary_.get());
      }) != ERROR_SUCCESS)
    return false;
  markedWhole_ = whole;
  return true;
}

bool Replacement::Restart(const FileContent& original) {
  if (!CanRestart()) return false;
  // Emptied under the name of a part-written file, so that a crash meanwhile leaves
  // nothing the next run would take for a whole copy.
  if (markedWhole_ && !MarkTemporaryWhole(false)) return false;
  const LARGE_INTEGER start = {};
  if (!SetFilePointerEx(temporary_.get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(temporary_.get())) FailWrite();
  original_ = &original;
  return true;
}

// One attempt: the target checked against the bytes the text was made from, then
// renamed over. Raises TargetChanged; answers the rename's error.
DWORD Replacement::ReplaceIfUnchanged() {
  // What the file is may change with its bytes, or alone (a new ACL, a stream, a second
  // name): the new file must not undo that, so the redo learns it again. Read through a
  // handle that takes no part in sharing, just before the check's handle refuses
  // writers: read through that one, it doubled the writes refused beside the profile API.
  FileIdentity now;
  bool sameIdentity = false;
  if (original_->exists) {
    const FileHandle look(OpenExisting(target_, FILE_READ_ATTRIBUTES | READ_CONTROL,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    sameIdentity = look && ReadIdentity(look.get(), now) && now == identity_;
  }
  // Shares reading and delete, not writing: no one writes while it is open, and the rename
  // with POSIX semantics may replace the file under it. It stays open through that rename;
  // the classic one closes it first (RenameOverTarget).
  FileHandle check;
  const DWORD error = Attempt(Step::Check, [&] {
    check.reset(OpenExisting(target_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE));
    return static_cast<bool>(check);
  });
  if (error == ERROR_FILE_NOT_FOUND) {
    if (original_->exists) FailChanged();
  } else if (error != ERROR_SUCCESS) {
    return error;  // a writer holds it (a sharing violation): in use, for a moment
  } else if (!original_->exists) {
    FailChanged();
  } else {
    const Comparison bytes = CompareBytes(check.get(), original_->bytes);
    if (bytes == Comparison::Locked) return ERROR_LOCK_VIOLATION;
    if (bytes == Comparison::Differs || !sameIdentity) FailChanged(!sameIdentity);
  }
  const DWORD renamed = RenameOverTarget(check);
  if (!original_->exists && IsNameTaken(renamed)) FailChanged();
  return renamed;
}

// With POSIX semantics, the rename replaces a target that others hold open with delete
// sharing (FILE_RENAME_INFORMATION), our check's handle among them. The classic rename
// is refused while any handle is open on the target.
DWORD Replacement::RenameOverTarget(FileHandle& check) {
  const DWORD replace = original_->exists ? kRenameReplaceIfExists : 0;
  const auto posixRename = [&] {
    return Attempt(Step::PosixRename, [&] {
      return RenameThrough(temporary_.get(), target_, true, replace | kRenamePosixSemantics);
    });
  };
  return Attempt(Step::Replace, [&] {
    if (!classicRename_) {
      DWORD error = posixRename();
      if (IsInUse(error)) {
        // "In use" from a holder that shares no delete lasts a moment: tried again after a
        // pause. While our probe is open, no such holder can open the file, so a second
        // "in use" is the file system's own refusal of the replace.
        FileHandle probe;
        if (!OpenDeleteProbe(probe)) return SetLastError(error), false;
        error = posixRename();
        // Another program may have put a new file under the name since the check, held by
        // a program that shares no delete: that is no refusal of the file system.
        if (IsInUse(error) && !NameStillMeans(check.get())) FailChanged();
      }
      if (!IsPosixRenameUnknown(error) && !IsInUse(error)) {
        SetLastError(error);
        return error == ERROR_SUCCESS;
      }
      classicRename_ = true;
    }
    // A write that another program makes from here until the rename is done is lost.
    check.reset();
    return RenameThrough(temporary_.get(), target_, false, replace);
  });
}

// True when the target's name still leads to the file open as `file`.
bool Replacement::NameStillMeans(HANDLE file) const {
  const FileHandle look(
      OpenExisting(target_, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  BY_HANDLE_FILE_INFORMATION named;
  BY_HANDLE_FILE_INFORMATION held;
  return look && FileReplaceSeam()->GetFileInformationByHandle(look.get(), &named) &&
         FileReplaceSeam()->GetFileInformationByHandle(file, &held) &&
         named.dwVolumeSerialNumber == held.dwVolumeSerialNumber && named.nFileIndexHigh == held.nFileIndexHigh &&
         named.nFileIndexLow == held.nFileIndexLow;
}

// Our check's handle shares delete, so an open for delete succeeds only where every
// other handle on the target shares it too. Open, it refuses any new holder that does
// not. False when a holder refuses it.
bool Replacement::OpenDeleteProbe(FileHandle& probe) const {
  return Attempt(Step::DeleteProbe, [&] {
           probe.reset(OpenExisting(target_, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
           return static_cast<bool>(probe);
         }) != ERROR_SHARING_VIOLATION;
}
