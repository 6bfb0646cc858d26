#pragma once
// The process life of a program of the product, from its modules' start-up to their
// shutdown.

#include <span>

struct ModuleEntry {
  const char* name;
  void (*initialize)();  // may be null
  void (*finalize)();    // may be null
};

// Called before each initialisation and finalisation ("initialize" / "finalize"); lets a
// test build record the order. The shipped programs pass none.
using ModuleTrace = void (*)(const char* event, const char* moduleName);

// Runs the whole process: each module's start-up in table order, then mainProcedure, then
// the shutdown of each started module in reverse order. Returns the exit code.
// runtime/ExitCodes.h says which code and which box follow each error that escapes.
int RunModules(std::span<const ModuleEntry> modules, void (*mainProcedure)(),
               ModuleTrace trace = nullptr);
