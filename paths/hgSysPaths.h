#pragma once
// hgSysPaths: where the product's files live. Start-up works them out once, from:
// - the shell;
// - the override file "DefaultPaths.ini" above the program's folder;
// - the per-user key HKEY_CURRENT_USER\Software\Tallowmere\Brambleset.
// Start-up also creates that key. The key may hold no Paths\PfDir while the override file
// names a PfDir in [Common]. Start-up then writes into the key's Paths every folder worked
// out so far: the file's, else the ones derived from the shell. Where Data holds no PID,
// it writes the PID too.

#include <cstdint>
#include <string>

#include "runtime/ModuleRunner.h"

struct TSystemPaths {
  std::string PfDir;   // program folder
  std::string PdDir;   // program-data folder
  std::string FFDir;   // fonts
  std::string VCDir;   // clip art
  std::string AdDir;   // user data
  std::string DocDir;  // the user's documents
  std::int32_t PID = 3;       // product identifier
  std::string UpdateVersion;  // version of the last installed update
};

// Set by the module's start-up, released by its shutdown; read-only for everyone else.
extern const TSystemPaths& SystemPaths;

// The start-up work, for this process's program and shell. Faults inside the override
// and registry phases are swallowed, keeping the values reached.
void ResolveSystemPaths();

// Start-up resolves the paths (once, however often it is called); shutdown releases them.
extern const ModuleEntry kSysPathsModule;
