#include "update/UpdateState.h"

#include <windows.h>

#include <exception>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "ini/MemIniFile.h"
#include "runtime/Exceptions.h"
#include "runtime/ExecutablePath.h"

namespace {

// A plain test: unlike the folder utilities of the paths module, this one does not
// switch off the critical-error box.
bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The character of the tool's path that stands for its drive. GetModuleFileName gives
// the path in the form the program was started through, which can be `\\?\D:\...` (the
// way into a folder deeper than MAX_PATH without long-path support) or the device form
// `\\.\D:\...`; the drive follows either prefix. A UNC path, `\\?\UNC\...` as well, has
// a backslash there instead, which makes a path that never exists.
char DriveOf(std::string_view path) {
  for (const std::string_view prefix : {std::string_view(R"(\\?\)"), std::string_view(R"(\\.\)")}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view rest = path.substr(prefix.size());
    if (rest.size() >= 2 && rest[1] == ':') return rest[0];
  }
  return path[0];
}

}  // namespace

std::string GetUpdatesFolder() { return GetUpdatesFolder({ExecutablePath, DirectoryExists}); }

std::string GetUpdatesFolder(const UpdatesFolderProbes& probes) {
  std::string folder = R"(C:\ProgramData\Tallowmere\Updates\)";
  try {
    if (probes.folderExists(folder)) return folder;
    // The same folder on the drive this program was started from.
    const std::string self = probes.toolPath();
    if (self.empty()) return std::string();
    folder[0] = DriveOf(self);
    if (probes.folderExists(folder)) return folder;
    return std::string();
  } catch (const std::exception&) {
  }
  return folder;
}

void WritePendingUpdateState(const std::string& fileName, std::int32_t flag,
                             const std::string& pendingName) {
  if (fileName.empty()) return;
  std::unique_ptr<TMemIniFile> store;
  try {
    store = std::make_unique<TMemIniFile>(fileName);
  } catch (const std::exception&) {
    return;  // unreadable: leave the updater's file alone
  }
  store->WriteInteger("UpdateState", "PendingFlag", flag);
  store->WriteString("UpdateState", "PendingFN", pendingName);
  store->UpdateFile();
}
