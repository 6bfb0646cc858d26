#include "paths/hgSysPaths.h"

#include <windows.h>

#include <exception>

#include "registry/RegIniFile.h"
#include "core/PathText.h"
#include "ini/MemIniFile.h"
#include "paths/ExistingDir.h"
#include "paths/SpecialFolder.h"
#include "paths/SysPathsResolver.h"
#include "runtime/Exceptions.h"
#include "runtime/ExecutablePath.h"

namespace {

TSystemPaths g_paths;
int g_startCount = 0;

// The six folders in the order they are read, overridden and copied.
struct FolderSetting {
  const char* name;
  std::string TSystemPaths::*member;
};
constexpr FolderSetting kFolders[] = {
    {"PfDir", &TSystemPaths::PfDir}, {"PdDir", &TSystemPaths::PdDir},
    {"FFDir", &TSystemPaths::FFDir}, {"VCDir", &TSystemPaths::VCDir},
    {"AdDir", &TSystemPaths::AdDir}, {"DocDir", &TSystemPaths::DocDir},
};

bool FileExists(const std::string& fileName) {
  const DWORD attributes = GetFileAttributesA(fileName.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void DeriveDefaults(TSystemPaths& p, const SysPathsSources& sources) {
  const char* const product = "\\Tallowmere\\Brambleset";
  const std::string programFiles = sources.specialFolder(kCsidlProgramFiles);
  p.PfDir = JoinExistingDir(programFiles, product);
  p.PdDir = JoinExistingDir(ProgramDataFolderFor(programFiles), product);
  p.FFDir = JoinExistingDir(p.PfDir, "\\Fonts");
  p.VCDir = JoinExistingDir(p.PfDir, "\\Resources\\VClips");
  p.AdDir = JoinExistingDir(p.PdDir, "\\UserData");
  p.DocDir = JoinExistingDir(sources.specialFolder(kCsidlPersonal), "\\Harrowgleam Files");
}

// The copy into the product key that hgSysPaths.h describes, on the terms it gives.
void CopyOverridesToRegistry(const TSystemPaths& p, const TMemIniFile& overrides) {
  try {
    TRegIniFile registry(kProductKeyName);
    if (!registry.ReadString("Paths", "PfDir", "").empty() ||
        overrides.ReadString("Common", "PfDir", "").empty())
      return;
    for (const FolderSetting& folder : kFolders) {
      const std::string& value = p.*folder.member;
      if (!value.empty()) registry.WriteString("Paths", folder.name, value);
    }
    if (registry.ReadInteger("Data", "PID", -1) < 0) registry.WriteInteger("Data", "PID", p.PID);
  } catch (const std::exception&) {
  }
}

void ApplyOverrideFile(TSystemPaths& p, const std::string& fileName) {
  try {
    if (fileName.empty() || !FileExists(fileName)) return;
    const TMemIniFile overrides(fileName);
    // Taken as written: not tested for existence, trailing backslash kept.
    for (const FolderSetting& folder : kFolders)
      p.*folder.member = overrides.ReadString("Common", folder.name, p.*folder.member);
    p.PID = overrides.ReadInteger("Data", "PID", p.PID);
    p.UpdateVersion = overrides.ReadString("UpdateInfo", "UpdateVersion", p.UpdateVersion);
    CopyOverridesToRegistry(p, overrides);
  } catch (const std::exception&) {
  }
}

// Opening the key creates it: every start leaves the product key in place.
void ApplyRegistry(TSystemPaths& p) {
  const TRegIniFile registry(kProductKeyName);
  try {
    p.PID = registry.ReadInteger("Data", "PID", p.PID);
    p.UpdateVersion = registry.ReadString("UpdateInfo", "UpdateVersion", p.UpdateVersion);
    // A recorded folder wins only if it exists.
    for (const FolderSetting& folder : kFolders) {
      std::string& value = p.*folder.member;
      value = ExistingDirOr(value, registry.ReadString("Paths", folder.name, value));
    }
    p.FFDir = ExistingDirOr(p.FFDir, registry.ReadString("Paths", "FFDirEx", p.FFDir));
    p.VCDir = ExistingDirOr(p.VCDir, registry.ReadString("Paths", "VCDirEx", p.VCDir));
  } catch (const std::exception&) {
  }
}

void Initialize() {
  if (g_startCount++ > 0) return;
  ResolveSystemPaths();
}

void Release(std::string& text) { std::string().swap(text); }

void Finalize() {
  if (g_startCount == 0 || --g_startCount > 0) return;
  Release(g_paths.UpdateVersion);
  Release(g_paths.DocDir);
  Release(g_paths.AdDir);
  Release(g_paths.VCDir);
  Release(g_paths.FFDir);
  Release(g_paths.PdDir);
  Release(g_paths.PfDir);
}

}  // namespace

const TSystemPaths& SystemPaths = g_paths;

void ResolveSystemPaths(TSystemPaths& paths, const SysPathsSources& sources) {
  DeriveDefaults(paths, sources);
  ApplyOverrideFile(paths, OverrideFileNameFor(sources.toolPath));
  ApplyRegistry(paths);
}

void ResolveSystemPaths() {
  g_paths = TSystemPaths();
  ResolveSystemPaths(g_paths, SysPathsSources{ExecutablePath(), GetSpecialFolder});
}

const ModuleEntry kSysPathsModule = {"hgSysPaths", Initialize, Finalize};
