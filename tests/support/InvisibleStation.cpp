#include "tests/support/InvisibleStation.h"

#include "handles/KernelHandles.h"
#include "tests/support/ErrorPipe.h"
#include "tests/support/ToolProcess.h"

namespace {

// A station and its one desktop, both held until the program has ended. A station is
// made empty, and Windows starts no program on a desktop that does not exist; a desktop
// is made in the station of the calling process, so this process moves there for a moment.
struct InvisibleStation {
  WindowStationHandle station;
  DesktopHandle desktop;
  std::string desktopPath;  // "<station>\Default", for STARTUPINFO.lpDesktop
};

// Empty `error` once made; else what failed, with the system's error code.
InvisibleStation MakeInvisibleStation(std::string& error) {
  static unsigned serial = 0;
  InvisibleStation made;
  const std::string name =
      "ResetPendingUpdateTest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
  made.station.reset(CreateWindowStationA(name.c_str(), 0, WINSTA_ALL_ACCESS, nullptr));
  if (!made.station) {
    error = "CreateWindowStationA(" + name + ") failed with error " + std::to_string(GetLastError());
    return made;
  }
  HWINSTA own = GetProcessWindowStation();
  if (!SetProcessWindowStation(made.station.get())) {
    error = "SetProcessWindowStation(" + name + ") failed with error " + std::to_string(GetLastError());
    return made;
  }
  made.desktop.reset(CreateDesktopA("Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr));
  if (!made.desktop) error = "CreateDesktopA(Default) failed with error " + std::to_string(GetLastError());
  SetProcessWindowStation(own);
  made.desktopPath = name + "\\Default";
  return made;
}

}  // namespace

UnattendedResult RunOnInvisibleStation(const std::string& commandLine, ErrorHandle errorHandle,
                                       DWORD timeoutMs) {
  UnattendedResult result;
  std::string stationError;
  InvisibleStation station = MakeInvisibleStation(stationError);
  if (!stationError.empty()) {
    result.startError = "failed to make the invisible window station: " + stationError + "; command line: " + commandLine;
    return result;
  }

  // Standard handles are always given: without them Wine hands the program this
  // process's own handle values, which name this process's output there.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.lpDesktop = station.desktopPath.data();
  startup.dwFlags = STARTF_USESTDHANDLES;
  ErrorPipe pipe;
  if (errorHandle == ErrorHandle::Pipe) {
    if (!MakeErrorPipe(pipe)) {
      result.startError = StartErrorText("CreatePipe (its standard error)", commandLine, GetLastError());
      return result;
    }
    startup.hStdError = pipe.write.get();
  }

  PROCESS_INFORMATION info{};
  std::string mutableLine = commandLine;
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, errorHandle == ErrorHandle::Pipe, 0,
                      nullptr, nullptr, &startup, &info)) {
    result.startError = StartErrorText("CreateProcessA", commandLine, GetLastError());
    return result;
  }
  KernelHandle process(info.hProcess);
  KernelHandle thread(info.hThread);
  pipe.write.reset();  // the program holds its own copy

  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (WaitForSingleObject(process.get(), 50) == WAIT_TIMEOUT) {
    if (pipe.read) Drain(pipe.read.get(), result.errorOutput);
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
