#include "paths/ExistingDir.h"

#include "core/PathText.h"
#include "paths/FolderExists.h"

std::string JoinExistingDir(const std::string& base, const std::string& sub) {
  std::string joined = JoinFolderPath(base, sub);
  if (!SafeDirectoryExists(joined)) return std::string();
  return joined;
}

std::string ExistingDir(const std::string& candidate) {
  std::string folder = ExcludeTrailingBackslash(candidate);
  if (!SafeDirectoryExists(folder)) return std::string();
  return folder;
}

std::string ExistingDirOr(const std::string& fallback, const std::string& candidate) {
  std::string folder = ExistingDir(candidate);
  return folder.empty() ? fallback : folder;
}
