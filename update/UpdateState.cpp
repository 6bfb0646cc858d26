#include "update/UpdateState.h"

#include <windows.h>

#include <exception>
#include <memory>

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

}  // namespace

std::string GetUpdatesFolder() {
  std::string folder = "C:\\ProgramData\\Tallowmere\\Updates\\";
  try {
    if (DirectoryExists(folder)) return folder;
    // The same folder on the drive this program was started from. A UNC path starts
    // with a backslash, which makes a path that never exists.
    const std::string self = ExecutablePath();
    if (self.empty()) return std::string();
    folder[0] = self[0];
    if (DirectoryExists(folder)) return folder;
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

const ModuleEntry kUpdateStateModule = {"UpdateState", nullptr, nullptr};
