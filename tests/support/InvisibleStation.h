#pragma once
// A window station that nobody sees, for RunProcess (tests/support/ToolProcess.h): what a
// service, a task run while nobody is logged on or a deployment agent running as SYSTEM
// gets. CreateWindowStation makes none visible.

#include <windows.h>

#include <string>

#include "handles/KernelHandles.h"

// A station and its one desktop, both held until the program started there has ended.
struct InvisibleStation {
  WindowStationHandle station;
  DesktopHandle desktop;
  std::string desktopPath;  // "<station>\Default", for STARTUPINFO.lpDesktop
};

// A new station with its desktop; where that fails, `failedCall` names the call and
// GetLastError holds its error.
InvisibleStation MakeInvisibleStation(std::string& failedCall);
