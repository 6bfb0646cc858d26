// The writer that drives a save: what it learns of the target, which route it takes, and
// the commit. The routes, the check of the target and the clean-up of earlier saves have
// files of their own.

#include "filereplace/SafeSave.h"

#include "filereplace/FileIdentity.h"
#include "filereplace/FileReplaceTesting.h"
#include "filereplace/FileSecurity.h"
#include "filereplace/SaveSteps.h"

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

using namespace filereplace::steps;
using filereplace::Route;
using filereplace::Step;

// The attributes a plain overwrite keeps and a new file can be given. Offline is left
// out: it tells that the data lives elsewhere, which a new file's data does not.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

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
    // What the file is, and whether we may replace it, are read through a handle with no
    // data or delete access, which takes no part in sharing (IoCheckShareAccess,
    // learn.microsoft.com): others' opens go through while it is held, and no holder
    // refuses it. A target we may write but not replace is known before any temporary
    // file exists, and written in place, where a target we may not write either fails as
    // a plain overwrite would. A holder that lets no one write is met by the check.
    const FileHandle look(CreateFileA(target_.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    keepsWhatItIs = look && IsOwnPlainFile(look.get(), target_, attributes, finalFolder_) &&
                    !HasStorageANewFileLoses(look.get()) &&
                    GetFileInformationByHandleEx(look.get(), FileBasicInfo, &times, sizeof times) &&
                    security.Read(target_, look.get()) &&
                    Attempt(Step::Probe, [&] { return MayReplace(target_, security); }) == ERROR_SUCCESS;
  }
  RemoveAbandonedTemporaries();
  if (!keepsWhatItIs ||
      !CreateTemporary(exists && (attributes & kKeptAttributes) ? attributes & kKeptAttributes
                                                                 : FILE_ATTRIBUTE_NORMAL,
                       exists ? &times.CreationTime : nullptr, exists ? &security : nullptr))
    OpenInPlace();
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

void SafeFileWriter::Write(const char* data, std::size_t size) {
  if (temporary_) return WriteAll(temporary_.get(), data, size);
  WriteAll(inPlace_.get(), data, size);
  wroteInPlace_ = true;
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
