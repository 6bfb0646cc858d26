#pragma once
// The steps that the save's routes share: each system call run where a test may fail it,
// the writing and flushing of a whole buffer, the check that the target still holds the
// bytes of its snapshot. For this room's own sources, and for the benchmark that times
// the check (bench/wine/PlainCopy.cpp).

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
void Tell(Route route);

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
// NTFS refuses a replacing rename with access denied while the target has any open
// handle, whoever holds it and whatever it shares (MS-FSCC, FileRenameInformation); a
// holder that does not share delete gives a sharing violation.
inline bool IsInUse(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }
inline bool IsNameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

[[noreturn]] void FailWrite();
// A write that reports success with fewer bytes written is a failed write.
void WriteAll(HANDLE file, const char* data, std::size_t size);
void Flush(HANDLE file);

// True when `file` holds exactly `expected`, compared byte for byte.
bool Holds(HANDLE file, std::string_view expected);

// True when this process may replace the file `target`, whose security is `security`:
// write it, and delete it, which the system grants where the file's DACL grants DELETE or
// its folder's grants FILE_DELETE_CHILD (File Security and Access Rights,
// learn.microsoft.com). Learnt from the security alone, with no handle that takes part in
// sharing; false, with the last error set, when it may not or cannot be told.
bool MayReplace(const std::string& target, const FileSecurity& security);

// The handle's file deleted as the handle closes, through the handle: never another file
// that the name may have come to mean.
void DeleteThrough(FileHandle& file);

}  // namespace steps
}  // namespace filereplace
