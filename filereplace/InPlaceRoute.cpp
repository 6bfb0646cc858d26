// The in-place route: the new bytes written over the target's own.

#include <cstdint>
#include <vector>

#include "filereplace/FileReplaceTesting.h"
#include "filereplace/Replacement.h"
#include "filereplace/SaveSteps.h"

using namespace filereplace::steps;
using filereplace::Route;
using filereplace::Step;

// The plain overwrite, for where the rename cannot go. The target is opened, or created,
// and held exclusively while written. So no one writes between the check and the
// overwrite, and no reader sees the file half-written. A longer text first lengthens the
// file (GrowInPlace), and the old end is cut off only once the text is written. A save
// that fails before its first write leaves the file as it was. One that fails after it
// leaves new bytes over old ones.
void Replacement::OpenInPlace() {
  ReportRoute(Route::InPlace);
  // A file that was absent is made only if it still is; one that was there, only opened.
  const DWORD disposition = original_->exists ? OPEN_EXISTING : CREATE_NEW;
  const DWORD error = AttemptWithin(budget_, Step::OpenInPlace, IsSharingViolation, [&] {
    inPlace_.reset(FileReplaceSeam()->CreateFileA(target_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                   disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(inPlace_);
  });
  if ((original_->exists && error == ERROR_FILE_NOT_FOUND) || (!original_->exists && IsNameTaken(error)))
    FailChanged();
  if (error != ERROR_SUCCESS) FailCreate();
  const LARGE_INTEGER start = {};
  if (original_->exists &&
      (Attempt(Step::Check,
               [&] { return CompareBytes(inPlace_.get(), original_->bytes) == Comparison::Same; }) != ERROR_SUCCESS ||
       !SetFilePointerEx(inPlace_.get(), start, nullptr, FILE_BEGIN))) {
    inPlace_.reset();
    FailChanged();
  }
}

// Lengthened first and written over after. Where the file system reserves the room, a
// disk that lacks it refuses the length while every old byte is still there, rather than
// a write half-way through the file. It reserves none for a sparse or compressed file.
void Replacement::GrowInPlace(std::uint64_t size) {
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

void Replacement::CopyTemporaryInPlace() {
  std::vector<char> buffer(1 << 20);
  OpenInPlace();
  LARGE_INTEGER start = {};
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(temporary_.get(), &size)) FailWrite();
  GrowInPlace(static_cast<std::uint64_t>(size.QuadPart));
  if (!SetFilePointerEx(temporary_.get(), start, nullptr, FILE_BEGIN)) FailWrite();
  for (;;) {
    DWORD read = 0;
    if (!FileReplaceSeam()->ReadFile(temporary_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) FailWrite();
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
