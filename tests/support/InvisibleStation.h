#pragma once
// For end-to-end tests of unattended runs: starts a program as a service, a task run
// while nobody is logged on, or a deployment agent running as SYSTEM has it started, on a
// window station that nobody sees (CreateWindowStation makes none visible). A message box
// there waits for ever for an OK that never comes, so every run has a time limit.

#include <windows.h>

#include <string>

// The standard error handle the program is given.
enum class ErrorHandle {
  Pipe,  // a pipe that this process reads, as a script's or an agent's redirection
  None,  // null, as a service or a scheduled task has
};

struct UnattendedResult {
  std::string startError;   // why the program was not started; empty once it was
  DWORD exitCode = 0;
  bool timedOut = false;    // killed after the time limit
  std::string errorOutput;  // what arrived on the pipe
};

// Runs `commandLine` (program path first, quoted as needed) on the default desktop of a
// new window station that is not visible, and waits up to `timeoutMs`. Check the run with
// Started (tests/support/ToolProcess.h) before reading its results.
UnattendedResult RunOnInvisibleStation(const std::string& commandLine, ErrorHandle errorHandle,
                                       DWORD timeoutMs = 30000);
