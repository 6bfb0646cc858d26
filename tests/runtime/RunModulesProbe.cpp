// A program that runs a two-module table through the run time, to show how it treats
// hardware faults at the edges of its run. Never shipped.
//   RunModulesProbe.exe <mode>
//     finalize-access-violation  a module's finalisation writes to an unmapped address
//     crash-after-failed-start   start-up fails; then, after the run, a fault
//     crash-after-run            a normal run; then, after the run, a fault
//     main-access-violation      the main procedure writes to an unmapped address
// The program installs a filter of its own first. After the run that filter must be in
// place again (or the exit is kFilterNotRestoredExit), and a fault must reach it (exit
// kOwnFilterExit), not the run time's, whose state is gone by then.

#include <windows.h>

#include <cstdint>
#include <string>

#include "runtime/Exceptions.h"
#include "runtime/ModuleRunner.h"

namespace {

constexpr UINT kOwnFilterExit = 77;
constexpr int kFilterNotRestoredExit = 78;

std::string g_mode;
volatile std::uintptr_t g_unmappedAddress = 0;

void WriteToUnmappedAddress() { *reinterpret_cast<volatile int*>(g_unmappedAddress) = 1; }

LONG WINAPI OwnFilter(EXCEPTION_POINTERS*) { ExitProcess(kOwnFilterExit); }

void ProbeInitialize() {
  if (g_mode == "crash-after-failed-start") Raise<EInvalidOperation>("Probe start-up failed");
}

void ProbeFinalize() {
  if (g_mode == "finalize-access-violation") WriteToUnmappedAddress();
}

void MainProcedure() {
  if (g_mode == "main-access-violation") WriteToUnmappedAddress();
}

const ModuleEntry kModules[] = {
    {"First", nullptr, nullptr},
    {"Probe", ProbeInitialize, ProbeFinalize},
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc > 1) g_mode = __argv[1];
  SetUnhandledExceptionFilter(OwnFilter);
  const int exitCode = RunModules(kModules, MainProcedure);
  if (g_mode != "crash-after-failed-start" && g_mode != "crash-after-run") return exitCode;
  if (SetUnhandledExceptionFilter(OwnFilter) != OwnFilter) return kFilterNotRestoredExit;
  WriteToUnmappedAddress();
  return exitCode;
}
