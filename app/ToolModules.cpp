#include "app/ToolModules.h"

#include "app/ResetTool.h"
#include "update/UpdateState.h"

std::span<const ModuleEntry> ToolModules() {
  // Order matters: the paths are resolved before the glyph lists and the menu theme
  // exist, and the theme is freed before the lists it draws from.
  static const ModuleEntry modules[] = {
      kUpdateStateModule,
      kResetToolModule,
  };
  return modules;
}
