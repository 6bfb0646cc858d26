#pragma once
// The file layer's one test seam (core/TestSeam.h). Tests give the answers that Windows
// documents and Wine cannot show, make a step fail, and see which route the bytes took.
// Every call of a system function named here goes through the seam. Included by tests
// and by this room's own sources only.

#include <windows.h>
#include <aclapi.h>

#include "core/TestSeam.h"

namespace filereplace {

// The steps of a save that a test may make fail with a Win32 error of its choice:
// - Attributes: the first look at the target's attributes.
// - Probe: whether this process may replace the target, from its security.
// - CreateTemporary, Write, Flush: the temporary file, or the target in place.
// - MarkWhole: the temporary file's rename to the name that marks it whole.
// - Check: each look at the target just before it is replaced or overwritten.
// - Replace: each whole attempt at a rename, of either kind.
// - PosixRename: the rename with POSIX semantics, within an attempt.
// - DeleteProbe: after an "in use" answer, the open that asks whether a holder refuses it.
// - OpenInPlace, Grow: the target opened in place, and lengthened before the first write.
// - Recover: a whole leftover renamed back to the target's name.
enum class Step {
  Attributes,
  Probe,
  CreateTemporary,
  Write,
  Flush,
  MarkWhole,
  Check,
  Replace,
  PosixRename,
  DeleteProbe,
  OpenInPlace,
  Grow,
  Recover,
  Count
};
inline constexpr int kStepCount = static_cast<int>(Step::Count);

// Which way the bytes reached the target: Atomic once a rename is done, InPlace when the
// target is opened to be written in place.
enum class Route { Atomic, InPlace };

}  // namespace filereplace

struct FileReplaceCalls {
  // ERROR_SUCCESS lets `step` run; any other error is what the step answers instead. Also
  // the place where a test acts at a given moment (lets a holder go, writes the target).
  DWORD (*Fault)(filereplace::Step step);
  void (*RouteTaken)(filereplace::Route route);
  decltype(&::CreateFileA) CreateFileA;
  decltype(&::ReadFile) ReadFile;
  decltype(&::WriteFile) WriteFile;
  decltype(&::SetFileInformationByHandle) SetFileInformationByHandle;
  decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;
  decltype(&::GetFileInformationByHandleEx) GetFileInformationByHandleEx;
  decltype(&::GetFinalPathNameByHandleW) GetFinalPathNameByHandleW;
  decltype(&::GetSecurityInfo) GetSecurityInfo;
  decltype(&::SetSecurityInfo) SetSecurityInfo;
  // Each pause of a RetryBudget, so that a test counts them and need not wait them out.
  decltype(&::Sleep) Sleep;
};

TestSeam<FileReplaceCalls>& FileReplaceSeam();
