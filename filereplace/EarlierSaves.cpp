#include <cctype>
#include <cstring>
#include <string_view>

#include "core/PathText.h"
#include "filereplace/FileIdentity.h"
#include "filereplace/SafeSave.h"
#include "filereplace/SaveSteps.h"

namespace {

// True for the names TemporaryNameFor (RenameRoute.cpp) gives `targetName`, compared as
// Windows compares names; the folder search also matches short names, so it cannot
// decide alone.
bool IsTemporaryNameOf(std::string_view name, std::string_view targetName) {
  if (name.size() <= targetName.size() || _strnicmp(name.data(), targetName.data(), targetName.size()) != 0)
    return false;
  name.remove_prefix(targetName.size());
  for (const char separator : {'.', '-', '-'}) {
    if (name.empty() || name.front() != separator) return false;
    name.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < name.size() && std::isxdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    if (digits == 0) return false;
    name.remove_prefix(digits);
  }
  return name.size() == 4 && _strnicmp(name.data(), ".tmp", 4) == 0;
}

}  // namespace

// A file that can be opened for deletion with no sharing is held by no one: a save that
// was killed left it. Only our own plain files are deleted: a link of such a name, or a
// second name of another file, is someone else's.
void SafeFileWriter::RemoveAbandonedTemporaries() const {
  const std::string folder = target_.substr(0, FileNameStart(target_));
  const std::string targetName = target_.substr(folder.size());
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA((target_ + ".*.tmp").c_str(), &found));
  if (!search) return;
  do {
    if (!IsTemporaryNameOf(found.cFileName, targetName) ||
        (found.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
      continue;
    const std::string path = folder + found.cFileName;
    FileHandle file(CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file && IsOwnPlainFile(file.get(), path, found.dwFileAttributes, finalFolder_))
      filereplace::steps::DeleteThrough(file);
  } while (FindNextFileA(search.get(), &found));
}
