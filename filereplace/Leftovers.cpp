// The temporary files that earlier saves left behind: removed, or, where the target is
// missing and a whole one exists, put back in its place.

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/PathText.h"
#include "filereplace/FileReplaceTesting.h"
#include "filereplace/FileIdentity.h"
#include "filereplace/Replacement.h"
#include "filereplace/SaveSteps.h"

using namespace filereplace::steps;

namespace {

constexpr std::string_view kWholeMark = ".whole";

// What a name in the target's folder is to the target's saves.
enum class Leftover { None, PartWritten, Whole };

// The names PartWrittenName and WholeName give `targetName`, compared as Windows compares
// names; the folder search also matches short names, so it cannot decide alone.
Leftover LeftoverKind(std::string_view name, std::string_view targetName) {
  if (name.size() <= targetName.size() || _strnicmp(name.data(), targetName.data(), targetName.size()) != 0)
    return Leftover::None;
  name.remove_prefix(targetName.size());
  for (const char separator : {'.', '-', '-'}) {
    if (name.empty() || name.front() != separator) return Leftover::None;
    name.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < name.size() && std::isxdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    if (digits == 0) return Leftover::None;
    name.remove_prefix(digits);
  }
  Leftover kind = Leftover::PartWritten;
  if (name.size() > kWholeMark.size() && _strnicmp(name.data(), kWholeMark.data(), kWholeMark.size()) == 0) {
    kind = Leftover::Whole;
    name.remove_prefix(kWholeMark.size());
  }
  return name.size() == 4 && _strnicmp(name.data(), ".tmp", 4) == 0 ? kind : Leftover::None;
}

bool TargetIsMissing(const std::string& target) {
  return GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Calls `visit(path, kind, found)` for each leftover of `target` that is a plain file.
template <class Visit>
void ForEachLeftover(const std::string& target, Visit visit) {
  const std::string folder = target.substr(0, FileNameStart(target));
  const std::string targetName = target.substr(folder.size());
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA((target + ".*.tmp").c_str(), &found));
  if (!search) return;
  do {
    const Leftover kind = LeftoverKind(found.cFileName, targetName);
    if (kind != Leftover::None && !(found.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
      visit(folder + found.cFileName, kind, found);
  } while (FindNextFileA(search.get(), &found));
}

// Opened with no sharing: held by no one, so a save that died left it. Only our own plain
// files: a link of such a name, or a second name of another file, is someone else's.
FileHandle OpenAbandoned(const std::string& path, DWORD attributes, const std::wstring& finalFolder, DWORD access) {
  FileHandle file(OpenExisting(path, access | DELETE | FILE_READ_ATTRIBUTES, 0, FILE_FLAG_OPEN_REPARSE_POINT));
  if (file && !IsOwnPlainFile(file.get(), path, attributes, finalFolder)) file.reset();
  return file;
}

}  // namespace

namespace filereplace::leftovers {

std::string PartWrittenName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%lx-%x-%x.tmp", GetCurrentProcessId(), counter++, attempt);
  return target + suffix;
}

std::string WholeName(const std::string& partWritten) {
  return partWritten.substr(0, partWritten.size() - 4) + std::string(kWholeMark) + ".tmp";
}

void RemoveAbandoned(const std::string& target, const std::wstring& finalFolder, bool readFoundTarget) {
  // A target there at the read and gone now was deleted by another program, which may
  // make it again: a whole leftover would outlive this run.
  const bool targetMissing = !readFoundTarget && TargetIsMissing(target);
  ForEachLeftover(target, [&](const std::string& path, Leftover kind, const WIN32_FIND_DATAA& found) {
    if (kind == Leftover::Whole && targetMissing) return;
    FileHandle file = OpenAbandoned(path, found.dwFileAttributes, finalFolder, 0);
    if (file) DeleteThrough(file);
  });
}

// A save marks its temporary file whole only once it is written and flushed, before its
// first check. A FAT volume's replacing rename deletes the target, then renames;
// a power loss between the two leaves the whole copy and no target. Leftovers of older
// saves carry no mark and are never put back.
void RecoverMissingTarget(const std::string& target) {
  if (!TargetIsMissing(target)) return;
  const std::wstring finalFolder = FinalFolderPathOf(target);
  FileHandle newest;
  FILETIME newestTime = {};
  ForEachLeftover(target, [&](const std::string& path, Leftover kind, const WIN32_FIND_DATAA& found) {
    if (kind != Leftover::Whole || (newest && CompareFileTime(&found.ftLastWriteTime, &newestTime) <= 0)) return;
    FileHandle file = OpenAbandoned(path, found.dwFileAttributes, finalFolder, GENERIC_WRITE);
    if (!file) return;
    newest = std::move(file);
    newestTime = found.ftLastWriteTime;
  });
  // Without replacing: a file that another program made meanwhile is the newer one.
  if (newest) Attempt(filereplace::Step::Recover, [&] {
      return RenameThrough(newest.get(), target, false, 0) && FlushFileBuffers(newest.get());
    });
}

}  // namespace filereplace::leftovers
