#pragma once

#include <span>

#include "runtime/ModuleRunner.h"

// The tool's modules in start-up order; shutdown runs them in reverse.
std::span<const ModuleEntry> ToolModules();
