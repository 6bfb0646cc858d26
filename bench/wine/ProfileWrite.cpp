// The same edit as the tool's, made the way a Windows developer would write it with the
// profile API.   usage: ProfileWrite [<ini file>]   (default: the tool's file on C:)
// Exit code 0 when both writes succeeded, else 1.

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  const char* path = commandLine && *commandLine ? commandLine
                                                 : "C:\\ProgramData\\Tallowmere\\Updates\\BST_UpdateInfo.ini";
  const bool written = WritePrivateProfileStringA("UpdateState", "PendingFlag", "0", path) &&
                       WritePrivateProfileStringA("UpdateState", "PendingFN", "", path);
  return written ? 0 : 1;
}
