#pragma once
// The file replacement's one test seam (core/TestSeam.h): the system calls whose answers
// tests give where Wine cannot show Windows' (it keeps no creation time, encryption,
// compression, streams or ACLs, and tells no final path longer than MAX_PATH), the steps
// a test may make fail, the route the bytes took, and the pauses of the retry budget. Included by tests and by this
// room's own sources only.

#include <windows.h>
#include <aclapi.h>

#include "core/TestSeam.h"

namespace filereplace {

// Each step of a save that a test may make fail with a Win32 error of its choice.
// Probe is the answer whether this process may replace the target, learnt from its
// security (ERROR_ACCESS_DENIED: written in place); PosixRename is the rename that replaces a target others hold open (Windows 10 1709 and
// later); Replace each whole attempt at the rename, that one and the classic rename it
// falls back to; Grow the in-place route's lengthening of the target before its first
// write; Check each look at the target, just before it is replaced or overwritten, that
// it still holds the bytes the new text was made from.
enum class Step { Attributes, Probe, CreateTemporary, Write, Flush, Check, Replace, PosixRename, OpenInPlace, Grow, Count };
inline constexpr int kStepCount = static_cast<int>(Step::Count);

// Which way the bytes reached the target: Atomic once the rename is done, InPlace when
// the target is opened to be written in place.
enum class Route { Atomic, InPlace };

struct Calls {
  // ERROR_SUCCESS lets `step` run; any other error is what the step answers instead. Also
  // the place where a test acts at a given moment (lets a holder go, writes the target).
  DWORD (*fault)(Step step);
  void (*route)(Route route);
  decltype(&WriteFile) write;
  // Gives the temporary file the target's creation time.
  decltype(&SetFileInformationByHandle) setBasicInfo;
  decltype(&GetFileInformationByHandle) information;
  decltype(&GetFileInformationByHandleEx) informationEx;
  decltype(&GetFinalPathNameByHandleW) finalPath;
  decltype(&GetSecurityInfo) getSecurity;
  decltype(&SetSecurityInfo) setSecurity;
  // Each pause of a RetryBudget, so that a test counts them and need not wait them out.
  decltype(&Sleep) sleep;
};

TestSeam<Calls>& Seam();

}  // namespace filereplace
