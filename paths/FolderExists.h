#pragma once
// The folder-existence test of the installation paths.

#include <string>

// True when `dir` is not empty and names an existing directory. While it looks, the
// system's critical-error box is off (SEM_FAILCRITICALERRORS), so a path on a drive
// without a medium simply fails; the previous error mode is back before it returns.
bool SafeDirectoryExists(const std::string& dir);
