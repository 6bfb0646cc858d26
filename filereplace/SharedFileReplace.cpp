// The replace of a shared file: the redo on another program's newer bytes, within the
// budget.

#include <windows.h>

#include <optional>

#include "filereplace/Replacement.h"
#include "filereplace/SharedFile.h"
#include "runtime/Exceptions.h"

namespace {

std::uint64_t Joined(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

// True when the file's size or time show that it changed since `read`.
bool StampMoved(const std::string& path, const FileContent& read) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return read.exists;
  return !read.exists || Joined(data.nFileSizeHigh, data.nFileSizeLow) != read.size ||
         Joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime) != read.lastWrite;
}

FileContent ReadAgain(const std::string& path, RetryBudget& budget) {
  try {
    return ReadSharedFile(path, budget);
  } catch (const EFOpenError&) {
    Raise<EFCreateError>("Cannot create file " + path);
  }
}

}  // namespace

void ReplaceSharedFile(const std::string& path, FileContent read, RetryBudget& budget, const MakeText& makeText) {
  FileContent current = std::move(read);
  std::optional<Replacement> replacement;
  for (;;) {
    try {
      if (!replacement) {
        replacement.emplace(path, current, budget);
        // Learning the target takes a few milliseconds under Wine. A file whose size or
        // time moved meanwhile is read again now, rather than found changed at the check.
        if (replacement->CanRestart() && StampMoved(path, current)) {
          current = ReadAgain(path, budget);
          replacement->Restart(current);
        }
      }
      replacement->Write(makeText(current));
      replacement->Commit();
      return;
    } catch (const TargetChanged& changed) {
      if (!budget.Redo()) Raise<EFCreateError>("Cannot create file " + path);
      // The redo reuses the temporary file and what was learnt of the target, unless
      // that changed too: the sooner the check follows the read, the less likely another
      // write falls between them. The replacement refers to `current` throughout.
      current = ReadAgain(path, budget);
      if (changed.relearn || !replacement || !replacement->Restart(current)) replacement.reset();
    }
  }
}
