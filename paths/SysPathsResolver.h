#pragma once
// The resolution behind hgSysPaths, with its inputs from the process and the shell
// passed in, so that tests can run it on folders of their own.

#include <functional>
#include <string>

#include "paths/hgSysPaths.h"

inline constexpr const char* kProductKeyName = R"(\Software\Tallowmere\Brambleset)";
inline constexpr int kCsidlPersonal = 0x05;
inline constexpr int kCsidlProgramFiles = 0x26;

struct SysPathsSources {
  std::string toolPath;                           // the program's own executable file
  std::function<std::string(int csidl)> specialFolder;  // "" when the shell has none
};

// Resolves into `paths`, starting from the values it holds (TSystemPaths' defaults for
// a fresh start): derived defaults, then the override file, then the registry.
void ResolveSystemPaths(TSystemPaths& paths, const SysPathsSources& sources);
