#include "app/ToolModules.h"

#include "app/ResetTool.h"
#include "classlib/RegIniFile.h"
#include "ini/MemIniFile.h"
#include "menus/FreeRecordList.h"
#include "menus/GlobalImages.h"
#include "menus/XPMenu.h"
#include "paths/FolderExists.h"
#include "paths/SpecialFolder.h"
#include "paths/hgSysPaths.h"
#include "update/UpdateState.h"

std::span<const ModuleEntry> ToolModules() {
  // Order matters: the paths are resolved before the glyph lists and the menu theme
  // exist, and the theme is freed before the lists it draws from.
  static const ModuleEntry modules[] = {
      kFolderExistsModule,
      kIniFilesModule,
      kRegistryModule,
      kSpecialFolderModule,
      kSysPathsModule,  // resolves the installation paths
      kFreeRecordListModule,
      kGlobalImagesModule,  // the glyph lists
      kXPMenuModule,        // the menu theme, freed before the lists
      kUpdateStateModule,
      kResetToolModule,
  };
  return modules;
}
