// What a replacement learns of the target, and the commit that picks the rename or the
// in-place route. The routes and the leftovers have files of their own.

#include "filereplace/Replacement.h"

#include "filereplace/FileReplaceTesting.h"
#include "filereplace/FileSecurity.h"
#include "filereplace/SaveSteps.h"
#include "runtime/Exceptions.h"

namespace {

DWORD NoFault(filereplace::Step) { return ERROR_SUCCESS; }
void NoRoute(filereplace::Route) {}

const FileReplaceCalls kSystemCalls = {NoFault,
                                       NoRoute,
                                       CreateFileA,
                                       ReadFile,
                                       WriteFile,
                                       SetFileInformationByHandle,
                                       GetFileInformationByHandle,
                                       GetFileInformationByHandleEx,
                                       GetFinalPathNameByHandleW,
                                       GetSecurityInfo,
                                       SetSecurityInfo,
                                       Sleep};
constinit TestSeam<FileReplaceCalls> g_seam(kSystemCalls);

}  // namespace

TestSeam<FileReplaceCalls>& FileReplaceSeam() { return g_seam; }

namespace {

using namespace filereplace::steps;
using filereplace::Route;
using filereplace::Step;

// The attributes a plain overwrite keeps and a new file can be given. Offline is left
// out: it tells that the data lives elsewhere, which a new file's data does not.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Answers worth a pause: a holder of a moment, a lock, or NTFS's "in use".
bool IsHold(DWORD error) { return IsInUse(error) || error == ERROR_LOCK_VIOLATION; }

}  // namespace

void Replacement::FailCreate() const { Raise<EFCreateError>("Cannot create file " + target_); }
void Replacement::FailChanged(bool relearn) { throw TargetChanged{relearn}; }

Replacement::Replacement(std::string target, const FileContent& original, RetryBudget& budget)
    : target_(std::move(target)), original_(&original), budget_(budget), finalFolder_(FinalFolderPathOf(target_)) {
  // Whether the target can be written at all is known first, so that the error and its
  // text are those a plain overwrite would give, before any bytes are written.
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
    // A handle with no data or delete access takes no part in sharing
    // (IoCheckShareAccess, learn.microsoft.com): no holder refuses it, and it refuses no
    // one. A target we may write but not replace is written in place.
    const FileHandle look(OpenExisting(target_, FILE_READ_ATTRIBUTES | READ_CONTROL,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    keepsWhatItIs = look && IsOwnPlainFile(look.get(), target_, attributes, finalFolder_) &&
                    !HasStorageANewFileWouldLose(look.get()) && ReadIdentity(look.get(), identity_) &&
                    FileReplaceSeam()->GetFileInformationByHandleEx(look.get(), FileBasicInfo, &times,
                                                                      sizeof times) &&
                    security.Read(target_, look.get()) &&
                    Attempt(Step::Probe, [&] { return MayReplace(target_, security); }) == ERROR_SUCCESS;
  }
  filereplace::leftovers::RemoveAbandoned(target_, finalFolder_, original_->exists);
  const DWORD kept = exists ? attributes & kKeptAttributes : 0;
  if (!keepsWhatItIs || !CreateTemporary(kept ? kept : FILE_ATTRIBUTE_NORMAL, exists ? &times.CreationTime : nullptr,
                                         exists ? &security : nullptr))
    OpenInPlace();
}

Replacement::~Replacement() {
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

void Replacement::Write(const NewText& text) {
  if (inPlace_) GrowInPlace(text.Size());
  text.HandOutPieces([this](std::string_view piece) {
    if (piece.empty()) return;
    WriteAll(temporary_ ? temporary_.get() : inPlace_.get(), piece.data(), piece.size());
    if (inPlace_) wroteInPlace_ = true;
  });
}

void Replacement::Commit() {
  if (!temporary_) {
    if (!SetEndOfFile(inPlace_.get())) FailWrite();
    Flush(inPlace_.get());
    inPlace_.reset();
    committed_ = true;
    return;
  }
  Flush(temporary_.get());
  // Marked whole before the first rename: a crash within a rename on FAT, which deletes
  // the target before it renames, then leaves a copy that the next run puts back.
  MarkTemporaryWhole(true);
  DWORD error = ReplaceIfUnchanged();
  while (IsHold(error) && budget_.Pause()) error = ReplaceIfUnchanged();
  if (error != ERROR_SUCCESS) {
    // A lasting hold, or an answer a plain overwrite would not meet: written in place,
    // where a holder that lets no one write makes the open fail as it always did.
    CopyTemporaryInPlace();
    return;
  }
  // The rename is done: the file is the new one. Its flush puts the rename itself on the
  // disk (NtFlushBuffersFileEx: data and metadata), so exit 0 means the reset survives a
  // power loss. The handle that renamed it shares nothing, and a flush takes milliseconds
  // on a disk: it is closed, and the flush goes through a handle that refuses no one.
  committed_ = true;
  ReportRoute(Route::Atomic);
  temporary_.reset();
  // A holder that shares no writing, for a moment, is waited for.
  const auto open = [this] {
    return OpenExisting(target_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  };
  FileHandle renamed(open());
  while (!renamed && IsSharingViolation(GetLastError()) && budget_.Pause()) renamed.reset(open());
  if (!renamed) FailWrite();
  Flush(renamed.get());
}
