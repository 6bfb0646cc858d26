#include "tests/support/ToolProcess.h"

#include <algorithm>
#include <cstdlib>

#include "handles/KernelHandles.h"

namespace {

struct BoxSearch {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectDialogs(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<BoxSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[32] = {};
  GetClassNameA(window, className, sizeof className);
  if (owner == search->processId && std::string(className) == "#32770" && IsWindowVisible(window))
    search->found.push_back(window);
  return TRUE;
}

std::string WindowText(HWND window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

struct ChildSearch {
  std::string longestStatic;
  HWND firstButton = nullptr;
};

BOOL CALLBACK InspectChild(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ChildSearch*>(context);
  char className[32] = {};
  GetClassNameA(child, className, sizeof className);
  const std::string name = className;
  if (name == "Static") {
    const std::string text = WindowText(child);
    if (text.size() > search->longestStatic.size()) search->longestStatic = text;
  } else if (name == "Button" && !search->firstButton) {
    search->firstButton = child;
  }
  return TRUE;
}

SeenMessageBox ReadAndDismiss(HWND box) {
  ChildSearch children;
  EnumChildWindows(box, InspectChild, reinterpret_cast<LPARAM>(&children));
  SeenMessageBox seen{WindowText(box), children.longestStatic};
  if (HWND ok = GetDlgItem(box, IDOK)) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  } else if (children.firstButton) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(children.firstButton), BN_CLICKED),
                 reinterpret_cast<LPARAM>(children.firstButton));
  }
  return seen;
}

}  // namespace

ProcessResult RunProcess(const std::string& commandLine, DWORD timeoutMs) {
  ProcessResult result;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::string mutableLine = commandLine;
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    result.exitCode = 0xFFFFFFFF;
    return result;
  }
  KernelHandle process(info.hProcess);
  KernelHandle thread(info.hThread);

  std::vector<HWND> answered;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (WaitForSingleObject(process.get(), 50) == WAIT_TIMEOUT) {
    BoxSearch search{info.dwProcessId, {}};
    EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&search));
    for (HWND box : search.found) {
      if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      Sleep(100);  // let the box finish laying out its text
      result.boxes.push_back(ReadAndDismiss(box));
      answered.push_back(box);
    }
    if (GetTickCount64() > deadline) {
      TerminateProcess(process.get(), 0xDEAD);
      WaitForSingleObject(process.get(), 5000);
      result.timedOut = true;
      break;
    }
  }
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
