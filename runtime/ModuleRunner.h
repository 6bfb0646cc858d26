#pragma once
// The process life of a program of the product: module start-up in table order, the main
// procedure, and shutdown in reverse order, with the run time's error boxes and exit
// codes for errors that escape.

#include <span>

struct ModuleEntry {
  const char* name;
  void (*initialize)();  // may be null
  void (*finalize)();    // may be null
};

// Called before each initialisation and finalisation ("initialize" / "finalize"); lets a
// test build record the order. The shipped programs pass none.
using ModuleTrace = void (*)(const char* event, const char* moduleName);

// Runs the whole process and returns its exit code (each box as ReportError shows it: on
// a window station that nobody sees, none, and its text on standard error):
//   0   after a normal run;
//   1   after an error escaped mainProcedure: "Application Error" box, then shutdown;
//   217 (error object) or 216 (access violation) after an error escaped a module's
//       start-up: that module and those before it are finalised in reverse, then the
//       "Error" box; mainProcedure does not run.
int RunModules(std::span<const ModuleEntry> modules, void (*mainProcedure)(),
               ModuleTrace trace = nullptr);
