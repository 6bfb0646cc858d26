// ResetPendingUpdate.exe: a GUI-subsystem program without a window. Arguments are
// ignored.

#include <windows.h>

#include "app/ResetTool.h"
#include "app/ToolModules.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunModules(ToolModules(), ResetPendingUpdate);
}
