// A test build of the tool with one extra module whose start-up fails, to show what the
// run time does then. Never shipped.
//   ResetPendingUpdateProbe.exe <throw|access-violation|none> <trace file>
// Each module initialisation and finalisation is appended to the trace file as a line
// "initialize <module>" or "finalize <module>".

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ResetTool.h"
#include "app/ToolModules.h"
#include "handles/KernelHandles.h"
#include "runtime/Exceptions.h"

namespace {

std::string g_mode;
std::string g_traceFile;
volatile std::uintptr_t g_unmappedAddress = 0;

void AppendTrace(const char* event, const char* module) {
  if (g_traceFile.empty()) return;
  FileHandle file(CreateFileA(g_traceFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              0, nullptr));
  const std::string line = std::string(event) + " " + module + "\r\n";
  DWORD written = 0;
  WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void ProbeInitialize() {
  if (g_mode == "throw") Raise<EInvalidOperation>("Probe start-up failed");
  if (g_mode == "access-violation") *reinterpret_cast<volatile int*>(g_unmappedAddress) = 1;
}

const ModuleEntry kProbeModule = {"StartupProbe", ProbeInitialize, nullptr};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc > 1) g_mode = __argv[1];
  if (__argc > 2) g_traceFile = __argv[2];
  // The probe starts after every shared module and before the update-state module, so
  // that a failure has the most modules to finalise.
  std::vector<ModuleEntry> modules;
  for (const ModuleEntry& module : ToolModules()) {
    if (std::string(module.name) == "UpdateState") modules.push_back(kProbeModule);
    modules.push_back(module);
  }
  return RunModules(modules, ResetPendingUpdate, AppendTrace);
}
