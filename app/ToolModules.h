#pragma once
// The tool's module table: the one place that knows the order of its rooms' start-up.

#include <span>

#include "runtime/ModuleRunner.h"

// The tool's modules in start-up order; shutdown runs them in reverse.
std::span<const ModuleEntry> ToolModules();
