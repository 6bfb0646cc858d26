#include "tests/support/ToolProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "handles/KernelHandles.h"
#include "tests/support/ErrorPipe.h"
#include "tests/support/InvisibleStation.h"

namespace {

// The program of a command line as CreateProcess reads it without an application name:
// the quoted first part, or everything up to the first blank.
std::string ProgramOf(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') return commandLine.substr(1, commandLine.find('"', 1) - 1);
  return commandLine.substr(0, commandLine.find_first_of(" \t"));
}

std::string SystemMessage(DWORD error) {
  char text[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
  return length ? std::string(text, length) : "no text for this code";
}

std::string UtcText(const SYSTEMTIME& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u UTC", time.wYear, time.wMonth, time.wDay,
                time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
  return text;
}

// Whether the program's file is there and when it was last written, against the time of
// the failure: a file that another process is still writing shows here.
std::string FileState(const std::string& path) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
    return "at " + UtcText(now) + " no file there (error " + std::to_string(GetLastError()) + ")";
  SYSTEMTIME written{};
  FileTimeToSystemTime(&data.ftLastWriteTime, &written);
  const ULONGLONG size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return "at " + UtcText(now) + " the file has " + std::to_string(size) + " bytes, last written " +
         UtcText(written);
}

// The start error of `commandLine`, whose start failed with the system error `error` in
// `call`: names the program and, where it is a file, its size and last write, and the
// command line.
std::string StartErrorText(const std::string& call, const std::string& commandLine, DWORD error) {
  const std::string program = ProgramOf(commandLine);
  return "failed to start " + program + ": " + call + " failed with error " + std::to_string(error) + " (" +
         SystemMessage(error) + "); " + FileState(program) + "; command line: " + commandLine;
}

// Reads and answers the dialog boxes of `processId` that are not in `answered` yet.
void AnswerBoxes(DWORD processId, std::vector<HWND>& answered, std::vector<SeenMessageBox>& seen) {
  for (HWND box : DialogBoxesOf(processId)) {
    if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
    seen.push_back(ReadAndAnswer(box));
    answered.push_back(box);
  }
}

}  // namespace

ProcessResult RunProcess(const std::string& commandLine, const RunOptions& options) {
  ProcessResult result;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;

  InvisibleStation station;
  if (options.invisibleStation) {
    std::string failedCall;
    station = MakeInvisibleStation(failedCall);
    if (!failedCall.empty()) {
      result.startError = StartErrorText(failedCall + " (its invisible window station)", commandLine, GetLastError());
      return result;
    }
    startup.lpDesktop = station.desktopPath.data();
  }

  ErrorPipe pipe;
  if (options.errorHandle != ErrorHandle::NotGiven) startup.dwFlags = STARTF_USESTDHANDLES;
  if (options.errorHandle == ErrorHandle::Pipe) {
    // Without the pipe nothing could be seen on it, so an absent pipe is a failed start.
    if (!MakeErrorPipe(pipe)) {
      result.startError = StartErrorText("CreatePipe (its standard error)", commandLine, GetLastError());
      return result;
    }
    startup.hStdError = pipe.write.get();
  }

  PROCESS_INFORMATION info{};
  std::string mutableLine = commandLine;
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, pipe.write ? TRUE : FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    result.startError = StartErrorText("CreateProcessA", commandLine, GetLastError());
    return result;
  }
  KernelHandle process(info.hProcess);
  KernelHandle thread(info.hThread);
  pipe.write.reset();  // the program holds its own copy

  std::vector<HWND> answered;
  const ULONGLONG deadline = GetTickCount64() + options.timeoutMs;
  while (WaitForSingleObject(process.get(), 50) == WAIT_TIMEOUT) {
    if (pipe.read) Drain(pipe.read.get(), result.errorOutput);
    // On the invisible station the program's boxes wait on a desktop that this process
    // neither enumerates nor shows: that they wait is what those runs test.
    if (!options.invisibleStation) AnswerBoxes(info.dwProcessId, answered, result.boxes);
    if (GetTickCount64() > deadline) {
      TerminateProcess(process.get(), 0xDEAD);
      WaitForSingleObject(process.get(), 5000);
      result.timedOut = true;
      break;
    }
  }
  if (pipe.read) Drain(pipe.read.get(), result.errorOutput);
  GetExitCodeProcess(process.get(), &result.exitCode);
  return result;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string WindowsPathOf(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:" + path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

std::string PathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? WindowsPathOf(value) : std::string();
}

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}
