#pragma once
// For end-to-end tests: starts a program inside the test prefix, answers the message
// boxes it shows (reading their caption and text first) or runs it where nobody sees
// them, and collects its exit code and what it writes to a given error pipe.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/MessageBoxes.h"

// The standard error handle the program is given.
enum class ErrorHandle {
  NotGiven,  // no standard handles in its start-up information, as a person's start from the shell
  Pipe,      // a pipe that this process reads, as a script's or a deployment agent's redirection
  // A null handle, as a service or a scheduled task has. Null standard handles are given
  // outright: without them Wine hands the program this process's own handle values, which
  // name this process's output there.
  None,
};

struct RunOptions {
  DWORD timeoutMs = 60000;  // then the program is killed
  ErrorHandle errorHandle = ErrorHandle::NotGiven;
  // On the default desktop of a new window station that is not visible (CreateWindowStation
  // makes none visible), as a service, a task run while nobody is logged on or a deployment
  // agent running as SYSTEM has the program started. Nobody can answer a box there: it
  // waits until the time limit.
  bool invisibleStation = false;
};

struct ProcessResult {
  std::string startError;  // why the program was not started; empty once it was
  DWORD exitCode = 0;
  bool timedOut = false;  // killed after the time limit
  std::vector<SeenMessageBox> boxes;  // read and answered; none on an invisible station
  std::string errorOutput;  // what arrived on the error pipe, when it had one
};

// Runs `commandLine` (program path first, quoted as needed) and waits up to the time
// limit. On a visible station every dialog box of the program is read and its OK (or
// first) button pressed.
ProcessResult RunProcess(const std::string& commandLine, const RunOptions& options = {});

// For ASSERT_TRUE before a run's results are read: success when the program was started,
// else a failure with the start error, so that a failed start is never taken for an exit code.
inline ::testing::AssertionResult Started(const ProcessResult& run) {
  if (run.startError.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << run.startError;
}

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
