#include "core/PathText.h"

namespace {

bool EndsWithBackslash(std::string_view path) { return !path.empty() && path.back() == '\\'; }

}  // namespace

std::string ExcludeTrailingBackslash(std::string_view path) {
  if (EndsWithBackslash(path)) path.remove_suffix(1);
  return std::string(path);
}

std::string IncludeTrailingBackslash(std::string_view path) {
  std::string result(path);
  if (!EndsWithBackslash(path)) result += '\\';
  return result;
}

std::size_t FileNameStart(std::string_view path) {
  const auto cut = path.find_last_of(kPathSeparators);
  return cut == std::string_view::npos ? 0 : cut + 1;
}

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, FileNameStart(path))); }

std::string JoinFolderPath(std::string_view base, std::string_view sub) {
  if (base.empty()) return std::string();
  std::string joined;
  if (sub.empty())
    joined = base;
  else if (sub.front() == '\\')
    joined = ExcludeTrailingBackslash(base).append(sub);
  else
    joined = IncludeTrailingBackslash(base).append(sub);
  return ExcludeTrailingBackslash(joined);
}

std::string OverrideFileNameFor(std::string_view toolPath) {
  if (toolPath.empty()) return std::string();
  // Cutting the tool's folder to its folder part climbs one level, or stays at "D:" for
  // a tool in a drive's root.
  const std::string toolFolder = ExcludeTrailingBackslash(ExtractFilePath(toolPath));
  return IncludeTrailingBackslash(ExtractFilePath(toolFolder)) + "DefaultPaths.ini";
}

std::string ProgramDataFolderFor(std::string_view programFilesFolder) {
  if (programFilesFolder.empty()) return std::string();
  return std::string(1, programFilesFolder.front()) + ":\\ProgramData";
}
