#include "ini/SafeSave.h"

#include <atomic>
#include <cstdio>

#include "runtime/Exceptions.h"

namespace {

std::atomic<SafeFileWriter::FaultHook> g_faultHook{nullptr};

bool Faulted(SafeFileWriter::Step step) {
  const auto hook = g_faultHook.load();
  return hook && hook(step);
}

[[noreturn]] void FailWrite() { Raise<EWriteError>("Stream write error"); }

std::string TemporaryNameFor(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%lx-%x-%x.tmp", GetCurrentProcessId(), counter++, attempt);
  return target + suffix;
}

}  // namespace

void SafeFileWriter::SetFaultHookForTesting(FaultHook hook) { g_faultHook = hook; }

void SafeFileWriter::FailCreate() const { Raise<EFCreateError>("Cannot create file " + target_); }

SafeFileWriter::SafeFileWriter(std::string targetPath) : target_(std::move(targetPath)) {
  // Find out first whether the target could be written at all, so that the error and
  // its text are the ones a plain overwrite would give, before any bytes are written.
  // The rename at the end would fail on each of these too, but only after the work.
  const DWORD attributes = GetFileAttributesA(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) FailCreate();
    // Fails with a sharing violation while another process holds the file open without
    // letting others write, and with access denied when we may not write it.
    FileHandle probe(CreateFileA(target_.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) FailCreate();
  }

  for (unsigned attempt = 0; attempt < 16 && !file_; ++attempt) {
    temporary_ = TemporaryNameFor(target_, attempt);
    if (Faulted(Step::CreateTemporary)) FailCreate();
    // Held exclusively while written; the name is new, so nothing of anyone else's is
    // ever overwritten.
    file_.reset(CreateFileA(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_ && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!file_) {
    temporary_.clear();
    FailCreate();
  }
}

SafeFileWriter::~SafeFileWriter() {
  if (committed_ || temporary_.empty()) return;
  file_.reset();
  DeleteFileA(temporary_.c_str());
}

void SafeFileWriter::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (Faulted(Step::Write) || !WriteFile(file_.get(), data, piece, &written, nullptr) ||
        written != piece)
      FailWrite();
    data += piece;
    size -= piece;
  }
}

void SafeFileWriter::Commit() {
  if (Faulted(Step::Flush) || !FlushFileBuffers(file_.get())) FailWrite();
  file_.reset();
  // A rename within one folder: atomic, unlike ReplaceFileA under Wine, which moves the
  // target away first.
  if (Faulted(Step::Replace) ||
      !MoveFileExA(temporary_.c_str(), target_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    FailCreate();
  committed_ = true;
}
