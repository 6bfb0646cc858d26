#pragma once
// The small steps that the save's routes share. For this room's own sources only.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "handles/KernelHandles.h"

class FileSecurity;

namespace filereplace {

enum class Step;
enum class Route;

namespace steps {

// The error the seam gives `step` instead of running it, or ERROR_SUCCESS.
DWORD InjectedFault(Step step);
// Tells the seam which way the bytes went.
void ReportRoute(Route route);

// Runs `call` unless the seam fails `step`: the Win32 error, or ERROR_SUCCESS. A call
// that fails without setting an error still counts as failed.
template <class Call>
DWORD Attempt(Step step, Call call) {
  if (const DWORD injected = InjectedFault(step)) return injected;
  if (call()) return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

// Runs `call` again while `retry` says its error will pass, as long as the budget lasts.
template <class Budget, class Call>
DWORD AttemptWithin(Budget& budget, Step step, bool (*retry)(DWORD), Call call) {
  DWORD error = Attempt(step, call);
  while (error != ERROR_SUCCESS && retry(error) && budget.Pause()) error = Attempt(step, call);
  return error;
}

inline bool IsSharingViolation(DWORD error) { return error == ERROR_SHARING_VIOLATION; }
// A moment's hold on a file: an open refused by another handle's sharing, or a read
// refused by another handle's byte-range lock (LockFileEx).
inline bool IsMomentsHold(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }
// NTFS refuses a replacing rename with access denied while the target has any open
// handle (MS-FSCC, FileRenameInformation); a holder that shares no delete gives a
// sharing violation.
inline bool IsInUse(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }
inline bool IsNameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

[[noreturn]] void FailWrite();
// A write that reports success with fewer bytes written is a failed write.
void WriteAll(HANDLE file, const char* data, std::size_t size);
void Flush(HANDLE file);

// CreateFileA through the seam, for an existing file or folder.
HANDLE OpenExisting(const std::string& path, DWORD access, DWORD share, DWORD flags = FILE_ATTRIBUTE_NORMAL);

// What a comparison of a file's bytes with the bytes expected found.
enum class Comparison { Same, Differs, Locked };
// Compares `file`, from its start, with `expected` byte for byte: another program's
// write may keep the length and fall within one tick of the file's time. Locked when a
// byte-range lock refuses the read.
Comparison CompareBytes(HANDLE file, std::string_view expected);

// True when this process may replace the file `target`, whose security is `security`:
// write it, and delete it. The system grants the delete where the file's DACL grants
// DELETE or its folder's grants FILE_DELETE_CHILD (File Security and Access Rights,
// learn.microsoft.com). Learnt from the security alone, with no handle that takes part
// in sharing. False, with the last error set, when it may not or cannot be told.
bool MayReplace(const std::string& target, const FileSecurity& security);

// Renames the file open as `file` to `path`, replacing a file of that name where
// `flags` say so. `posix` picks FileRenameInfoEx, whose flags are those of
// FILE_RENAME_INFO_EX; otherwise FileRenameInfo, where the replace flag is a BOOLEAN.
bool RenameThrough(HANDLE file, const std::string& path, bool posix, DWORD flags);
// FILE_RENAME_INFO_EX's flags (Windows 10 1709); the headers show them only to programs
// that need that version.
inline constexpr DWORD kRenameReplaceIfExists = 0x1;
inline constexpr DWORD kRenamePosixSemantics = 0x2;

// The handle's file deleted as the handle closes, through the handle: never another file
// that the name may have come to mean.
void DeleteThrough(FileHandle& file);

}  // namespace steps
}  // namespace filereplace
