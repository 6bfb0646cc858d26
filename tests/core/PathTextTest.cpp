#include <gtest/gtest.h>

#include "core/PathText.h"

TEST(PathText, TrailingBackslash) {
  struct Case {
    const char* path;
    const char* excluded;
    const char* included;
  } const cases[] = {
      {"", "", "\\"},
      {"\\", "", "\\"},
      {"C:\\", "C:", "C:\\"},
      {"C:\\Data", "C:\\Data", "C:\\Data\\"},
      {"C:\\Data\\", "C:\\Data", "C:\\Data\\"},
      {"C:\\Data\\\\", "C:\\Data\\", "C:\\Data\\\\"},  // only one goes
      {"C:/Data/", "C:/Data/", "C:/Data/\\"},           // '/' is not a separator here
      {"C:\\Data[", "C:\\Data[", "C:\\Data[\\"},          // the characters beside '\\'
      {"C:\\Data]", "C:\\Data]", "C:\\Data]\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExcludeTrailingBackslash(c.path), c.excluded) << c.path;
    EXPECT_EQ(IncludeTrailingBackslash(c.path), c.included) << c.path;
  }
}

// One cut for every path of the product: the error boxes' module name and the file save's
// folder are cut here too.
TEST(PathText, FolderPartEndsAtLastSeparator) {
  struct Case {
    const char* path;
    const char* folder;
  } const cases[] = {
      {"", ""},
      {"tool.exe", ""},
      {"D:\\Apps\\Tool\\tool.exe", "D:\\Apps\\Tool\\"},
      {"D:\\tool.exe", "D:\\"},
      {"D:tool.exe", "D:"},
      {"D:\\Apps\\", "D:\\Apps\\"},
      {"\\\\server\\share\\tool.exe", "\\\\server\\share\\"},
      {"D:/Apps/tool.exe", "D:/Apps/"},
      {"D:\\Apps/Tool\\tool.exe", "D:\\Apps/Tool\\"},
      {"D:\\Apps\\Tool/tool.exe", "D:\\Apps\\Tool/"},
      {"D[x]9;tool.exe", ""},  // the characters beside '\\' and ':'
      {"D.x0tool.exe", ""},    // and beside '/'
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameStart(c.path), std::string(c.folder).size()) << c.path;
  }
}

TEST(PathText, JoinFolderPath) {
  struct Case {
    const char* base;
    const char* sub;
    const char* joined;
  } const cases[] = {
      {"C:\\Data\\", "\\Fonts", "C:\\Data\\Fonts"},
      {"C:\\Data", "Fonts", "C:\\Data\\Fonts"},
      {"C:\\Data\\", "Fonts", "C:\\Data\\Fonts"},
      {"C:\\Data", "\\Fonts", "C:\\Data\\Fonts"},
      {"C:\\Data\\", "", "C:\\Data"},
      {"C:\\Data", "Fonts\\", "C:\\Data\\Fonts"},
      {"C:\\Data", "Fonts\\\\", "C:\\Data\\Fonts\\"},
      {"C:\\", "", "C:"},
      {"C:\\", "\\Tallowmere\\Brambleset", "C:\\Tallowmere\\Brambleset"},
      {"C:\\Data\\\\", "\\Fonts", "C:\\Data\\\\Fonts"},  // one backslash removed, not all
      {"", "Fonts", ""},
      {"", "", ""},
      {"C:", "Fonts", "C:\\Fonts"},
      // A sub that starts with a character sorted after '\\', or beside it.
      {"C:\\Data", "fonts", "C:\\Data\\fonts"},
      {"C:\\Data\\", "fonts", "C:\\Data\\fonts"},
      {"C:\\Data", "[x]", "C:\\Data\\[x]"},
      {"C:\\Data", "]x", "C:\\Data\\]x"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinFolderPath(c.base, c.sub), c.joined) << c.base << " + " << c.sub;
}

TEST(PathText, OverrideFileLiesOneLevelAboveTheToolsFolder) {
  struct Case {
    const char* toolPath;
    const char* overrideFile;
  } const cases[] = {
      {"D:\\Apps\\Tool\\ResetPendingUpdate.exe", "D:\\Apps\\DefaultPaths.ini"},
      {"D:\\Apps\\ResetPendingUpdate.exe", "D:\\DefaultPaths.ini"},
      {"D:\\ResetPendingUpdate.exe", "D:\\DefaultPaths.ini"},
      {"C:\\Program Files\\Tallowmere\\Brambleset\\Tools\\x.exe",
       "C:\\Program Files\\Tallowmere\\Brambleset\\DefaultPaths.ini"},
      {"\\\\server\\share\\Tool\\x.exe", "\\\\server\\share\\DefaultPaths.ini"},
      {"D:x.exe", "D:\\DefaultPaths.ini"},
      {"", ""},  // no tool path: no file, not the current drive's root
  };
  for (const Case& c : cases) EXPECT_EQ(OverrideFileNameFor(c.toolPath), c.overrideFile) << c.toolPath;
}

TEST(PathText, ProgramDataFolderOnTheProgramFilesDrive) {
  EXPECT_EQ(ProgramDataFolderFor("D:\\Program Files"), "D:\\ProgramData");
  EXPECT_EQ(ProgramDataFolderFor("c:\\Program Files (x86)"), "c:\\ProgramData");
  EXPECT_EQ(ProgramDataFolderFor(""), "");
}
