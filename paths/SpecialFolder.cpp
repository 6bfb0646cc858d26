#include "paths/SpecialFolder.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

std::string GetSpecialFolder(int csidl) {
  std::vector<char> buffer(MAX_PATH + 1, '\0');
  // A FALSE result and an empty buffer both mean no folder: some shells report success
  // without filling in a path.
  if (!SHGetSpecialFolderPathA(nullptr, buffer.data(), csidl, FALSE)) return std::string();
  return std::string(buffer.data());
}
