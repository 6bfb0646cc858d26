#include "runtime/ModuleRunner.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "runtime/ErrorBox.h"
#include "runtime/ErrorReport.h"
#include "runtime/ErrorText.h"
#include "runtime/Exceptions.h"
#include "runtime/ExecutablePath.h"
#include "runtime/ExitCodes.h"

namespace {

enum class Phase { Startup, Main, Shutdown };

struct Run {
  std::span<const ModuleEntry> modules;
  ModuleTrace trace = nullptr;
  std::size_t started = 0;  // modules whose initialisation has begun
  Phase phase = Phase::Startup;
};

Run* g_run = nullptr;

LONG WINAPI UnhandledFault(EXCEPTION_POINTERS* info);

// The run's state and fault filter live exactly as long as RunModules. A process may
// carry on afterwards, as a test or a second run does. It must then meet neither a pointer
// into a finished stack frame nor our filter in place of its own.
class RunScope {
public:
  explicit RunScope(Run& run) : previousRun_(g_run) {
    g_run = &run;
    previousFilter_ = SetUnhandledExceptionFilter(UnhandledFault);
  }
  ~RunScope() {
    SetUnhandledExceptionFilter(previousFilter_);
    g_run = previousRun_;
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

private:
  Run* previousRun_;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter_;
};

void Trace(const char* event, const ModuleEntry& module) {
  if (g_run->trace) g_run->trace(event, module.name);
}

// Finalises, last first, every module whose start-up began. An error in one finalisation
// must not keep the others from running.
void FinaliseStarted() {
  while (g_run->started > 0) {
    const ModuleEntry& module = g_run->modules[--g_run->started];
    Trace("finalize", module);
    if (!module.finalize) continue;
    try {
      module.finalize();
    } catch (const std::exception&) {
    }
  }
}

int StartupFailed(int code, const void* address) {
  FinaliseStarted();
  const std::string text = FormatRuntimeError(code, ImageOffsetOf(address));
  ReportError(text, kRuntimeErrorCaption, MB_OK);
  return code;
}

std::string AccessViolationMessage(const EXCEPTION_RECORD& record) {
  char text[160];
  const bool write = record.NumberParameters >= 2 && record.ExceptionInformation[0] == 1;
  const auto target = record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0;
  std::snprintf(text, sizeof text, "Access violation at address %08llX. %s of address %08llX",
                static_cast<unsigned long long>(ImageOffsetOf(record.ExceptionAddress)),
                write ? "Write" : "Read", static_cast<unsigned long long>(target));
  return text;
}

// Hardware faults (an access violation above all) are not C++ exceptions: no catch of
// ours sees them, and they arrive here with the faulting frames still on the stack.
LONG WINAPI UnhandledFault(EXCEPTION_POINTERS* info) {
  if (!g_run) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD& record = *info->ExceptionRecord;
  const bool accessViolation = record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION;
  int code = kExitApplicationError;
  switch (g_run->phase) {
    case Phase::Startup:
      code = StartupFailed(accessViolation ? kExitRuntimeAccessViolation : kExitRuntimeErrorObject,
                           record.ExceptionAddress);
      break;
    case Phase::Main: {
      char external[64];
      std::snprintf(external, sizeof external, "External exception %08lX",
                    static_cast<unsigned long>(record.ExceptionCode));
      ShowApplicationError(accessViolation ? "EAccessViolation" : "EExternalException",
                           accessViolation ? AccessViolationMessage(record) : external,
                           record.ExceptionAddress);
      g_run->phase = Phase::Shutdown;
      FinaliseStarted();
      break;
    }
    case Phase::Shutdown:
      code = accessViolation ? kExitRuntimeAccessViolation : kExitRuntimeErrorObject;
      break;
  }
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace

int RunModules(std::span<const ModuleEntry> modules, void (*mainProcedure)(), ModuleTrace trace) {
  Run run;
  run.modules = modules;
  run.trace = trace;
  const RunScope scope(run);

  for (const ModuleEntry& module : modules) {
    ++run.started;
    Trace("initialize", module);
    if (!module.initialize) continue;
    try {
      module.initialize();
    } catch (const Exception& error) {
      return StartupFailed(kExitRuntimeErrorObject, error.Address());
    } catch (const std::exception&) {
      return StartupFailed(kExitRuntimeErrorObject, nullptr);
    }
  }

  run.phase = Phase::Main;
  int exitCode = kExitSuccess;
  try {
    mainProcedure();
  } catch (const std::exception& error) {
    ShowApplicationError(error);
    exitCode = kExitApplicationError;
  }

  run.phase = Phase::Shutdown;
  FinaliseStarted();
  return exitCode;
}
