// The read of a shared file, with its waits for a moment's hold.

#include <windows.h>

#include <new>

#include "filereplace/FileReplaceTesting.h"
#include "filereplace/Replacement.h"
#include "filereplace/SaveSteps.h"
#include "filereplace/SharedFile.h"
#include "runtime/Exceptions.h"

using namespace filereplace::steps;

namespace {

std::uint64_t Joined(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

// One read of the whole file: its content, or the error that stopped it.
DWORD ReadOnce(const std::string& path, FileContent& content) {
  // Sharing everything, so that the read refuses no other program its write. A file that
  // changes while it is read is caught by the save's check before it replaces anything.
  const FileHandle file(OpenExisting(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  if (!file) return GetLastError();
  LARGE_INTEGER length = {};
  FILETIME written = {};
  if (!GetFileSizeEx(file.get(), &length) || !GetFileTime(file.get(), nullptr, nullptr, &written))
    return GetLastError();
  const auto size = static_cast<std::uint64_t>(length.QuadPart);
  if (size >= 0x80000000ull) return ERROR_FILE_TOO_LARGE;
  content = {true, {}, size, Joined(written.dwHighDateTime, written.dwLowDateTime)};
  std::string& bytes = content.bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // Never more than the buffer holds, though the file may have grown, and up to where it
  // ends, though it may have shrunk. Either way the save's check sees the difference.
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    DWORD read = 0;
    // A byte-range lock answers ERROR_LOCK_VIOLATION (LockFileEx), a hold of a moment.
    if (!FileReplaceSeam()->ReadFile(file.get(), bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &read,
                          nullptr))
      return GetLastError();
    if (read == 0) break;
    filled += read;
  }
  bytes.resize(filled);
  // A file that another program holds open for writing may be half-written. Asked through
  // a handle that shares no writing, let go at once, so that it refuses that program's
  // open only for that instant.
  const FileHandle noWriter(OpenExisting(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE));
  if (!noWriter && GetLastError() == ERROR_SHARING_VIOLATION) return ERROR_SHARING_VIOLATION;
  return ERROR_SUCCESS;
}

}  // namespace

FileContent ReadSharedFile(const std::string& path, RetryBudget& budget) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  if (attributes == INVALID_FILE_ATTRIBUTES) filereplace::leftovers::RecoverMissingTarget(path);
  FileContent content;
  DWORD error = ReadOnce(path, content);
  while (IsMomentsHold(error) && budget.Pause()) error = ReadOnce(path, content);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
  if (error != ERROR_SUCCESS) Raise<EFOpenError>("Cannot open file " + path);
  return content;
}
