#include "app/ToolModules.h"

#include "menus/GlobalImages.h"
#include "menus/XPMenu.h"
#include "paths/hgSysPaths.h"

namespace {

// A room that starts and stops nothing. It keeps its place by name, so that the whole
// order reads here and a start-up trace shows it.
constexpr ModuleEntry Passive(const char* name) { return {name, nullptr, nullptr}; }

}  // namespace

std::span<const ModuleEntry> ToolModules() {
  // Order matters: the paths are resolved before the glyph lists and the menu theme
  // exist, and the theme is freed before the lists it draws from.
  static const ModuleEntry modules[] = {
      Passive("FolderExists"),
      Passive("IniFiles"),
      Passive("Registry"),
      Passive("SpecialFolder"),
      kSysPathsModule,  // resolves the installation paths with the four above
      Passive("FreeRecordList"),
      kGlobalImagesModule,  // the glyph lists
      kXPMenuModule,        // the menu theme, freed before the lists
      Passive("UpdateState"),
      Passive("ResetTool"),
  };
  return modules;
}
