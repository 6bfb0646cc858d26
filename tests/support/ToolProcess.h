#pragma once
// For end-to-end tests: starts a program inside the test prefix, answers the message
// boxes it shows (reading their caption and text first), and collects its exit code.

#include <windows.h>

#include <string>
#include <vector>

struct SeenMessageBox {
  std::string caption;
  std::string text;
};

struct ProcessResult {
  DWORD exitCode = 0;
  bool timedOut = false;  // killed after the time limit
  std::vector<SeenMessageBox> boxes;
};

// Runs `commandLine` (program path first, quoted as needed) and waits up to `timeoutMs`.
// Every dialog box of the child is read and its OK (or first) button pressed.
ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs = 60000);

// Quotes a path for a command line.
std::string Quoted(const std::string& path);

// The Windows form of a Linux path, through drive Z: ("/a/b" -> "Z:\a\b"); a path that
// already looks like a Windows path is returned as it is.
std::string WindowsPathOf(const std::string& path);

// The Windows path of the file named by an environment variable that CTest sets (see
// tests/CMakeLists.txt), or an empty string.
std::string PathFromEnvironment(const char* name);

// True when an X display is there, so message boxes are real windows that wait.
bool HasDisplay();
