#pragma once
// For end-to-end tests: starts a program inside the test prefix, answers the message
// boxes it shows (reading their caption and text first), and collects its exit code.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

struct SeenMessageBox {
  std::string caption;
  std::string text;
};

struct ProcessResult {
  std::string startError;  // why the program was not started; empty once it was
  DWORD exitCode = 0;
  bool timedOut = false;  // killed after the time limit
  std::vector<SeenMessageBox> boxes;
  std::string errorOutput;  // what arrived on the error pipe, when it had one
};

// Runs `commandLine` (program path first, quoted as needed) and waits up to `timeoutMs`.
// Every dialog box of the child is read and its OK (or first) button pressed. With
// `errorPipe` the child's standard error handle is a pipe that this process reads.
ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs = 60000, bool errorPipe = false);

// For ASSERT_TRUE before a run's results are read: success when the program was started,
// else a failure with the start error, so that a failed start is never taken for an exit code.
template <class Run>
::testing::AssertionResult Started(const Run& run) {
  if (run.startError.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << run.startError;
}

// The start error of `commandLine`, whose start failed with the system error `error` in
// `call`: names the program and, where it is a file, its size and last write, and the
// command line.
std::string StartErrorText(const char* call, const std::string& commandLine, DWORD error);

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
