// Which updates folder the tool picks from its own path: C:'s when it exists, else the
// one on the drive the tool was started from. GetModuleFileName gives the path "in the
// same format that was specified when the module was loaded"
// (https://learn.microsoft.com/en-us/windows/win32/api/libloaderapi/nf-libloaderapi-getmodulefilenamea),
// so a tool started through `\\?\D:\...` (the way into a folder deeper than MAX_PATH
// without long-path support) or `\\?\UNC\server\share\...` sees that form; the prefixes are
// described in "Naming Files, Paths, and Namespaces"
// (https://learn.microsoft.com/en-us/windows/win32/fileio/naming-a-file). Wine hands the
// program its path without the prefix, so the tool's path and the folders that exist come
// through the update module's seam; only Windows shows the prefixed path itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/UpdateState.h"

namespace {

std::string g_toolPath;
std::vector<std::string> g_folders;

std::string ToolPath() { return g_toolPath; }

bool FolderExists(const std::string& path) {
  for (const std::string& folder : g_folders)
    if (folder == path) return true;
  return false;
}

std::string UpdatesOn(char drive) { return std::string(1, drive) + ":\\ProgramData\\Tallowmere\\Updates\\"; }

// A drive letter wrongly read from a path finds a folder wherever it looks, except on C:.
std::vector<std::string> OnEveryDriveButC() {
  std::vector<std::string> folders;
  for (char drive = 'A'; drive <= 'Z'; ++drive)
    if (drive != 'C') folders.push_back(UpdatesOn(drive));
  return folders;
}

class UpdatesFolderSeam : public ::testing::Test {
protected:
  void SetUp() override { SetUpdatesFolderProbesForTesting(ToolPath, FolderExists); }
  void TearDown() override { SetUpdatesFolderProbesForTesting(nullptr, nullptr); }
};

}  // namespace

TEST_F(UpdatesFolderSeam, TheToolsDriveIsReadPastALongPathPrefixAndAUncPathHasNone) {
  struct Case {
    const char* toolPath;
    std::vector<std::string> folders;  // the updates folders that exist
    std::string expected;
  } const cases[] = {
      {"E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesOn('E')}, UpdatesOn('E')},
      {"E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesOn('D')}, ""},
      {"E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesOn('C'), UpdatesOn('E')}, UpdatesOn('C')},
      {"\\\\?\\E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesOn('E')}, UpdatesOn('E')},
      {"\\\\?\\E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesOn('D')}, ""},
      {"\\\\?\\E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesOn('C'), UpdatesOn('E')}, UpdatesOn('C')},
      {"\\\\server\\share\\ResetPendingUpdate.exe", OnEveryDriveButC(), ""},
      {"\\\\?\\UNC\\server\\share\\ResetPendingUpdate.exe", OnEveryDriveButC(), ""},
      {"\\\\?\\UNC\\server\\share\\ResetPendingUpdate.exe", {UpdatesOn('C')}, UpdatesOn('C')},
      {"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\ResetPendingUpdate.exe", OnEveryDriveButC(), ""},
      {"", OnEveryDriveButC(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("started from \"") + c.toolPath + "\"");
    g_toolPath = c.toolPath;
    g_folders = c.folders;
    EXPECT_EQ(GetUpdatesFolder(), c.expected);
  }
}
