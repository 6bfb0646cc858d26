// The real ResetPendingUpdate.exe started from drive E: of the test prefix: its start-up
// resolves the paths, fills the product key and then resets the update-state file there.
// Wine's own reg.exe reads back what the tool wrote. (Bad override files and registry
// values: tests/robustness/BadInputTest.cpp end to end, SysPathsTest.cpp for what the
// copy step leaves.)

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <sstream>

#include "tests/support/ProductGround.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrefix.h"
#include "tests/support/ToolProcess.h"

namespace {

const std::string kBase = "E:\\PathsE2E";
// Started from drive E:, with no updates folder on C:, the tool writes E:'s.
const std::string kEUpdates = UpdatesOn('E');
const std::string kEStateFile = StateFileOn('E');
const std::string kPendingState = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=patch.exe\r\n\r\n";

void Clean() {
  RemoveTree(kBase);
  RemoveTree(ProductDataOn('E'));
  RemoveTree(kProductData);  // the tool would prefer C:'s folder
  DeleteKeyTree(kVendorKey);
}

class SysPathsEndToEndTest : public ::testing::Test {
protected:
  void SetUp() override {
    RequireTestPrefix();  // the tool writes to the HKEY_CURRENT_USER it finds
    tool_ = PathFromEnvironment("RESET_TOOL_EXE");
    ASSERT_FALSE(tool_.empty()) << "RESET_TOOL_EXE is set by CTest";
    Clean();
    MakeFolders(kEUpdates);
  }
  void TearDown() override { Clean(); }

  // Copies the tool to `toolPath` and runs it from there; every start expects the
  // normal outcome: exit code 0, no box, the pending record reset.
  void RunToolAt(const std::string& toolPath, const std::string& context) {
    MakeFolders(toolPath.substr(0, toolPath.rfind('\\')));
    ASSERT_TRUE(CopyFileA(tool_.c_str(), toolPath.c_str(), FALSE)) << toolPath;
    WriteBytes(kEStateFile, kPendingState);
    const ProcessResult run = RunProcess(Quoted(toolPath));
    ASSERT_TRUE(Started(run)) << context;
    EXPECT_FALSE(run.timedOut) << context;
    EXPECT_EQ(run.exitCode, 0u) << context;
    EXPECT_TRUE(run.boxes.empty()) << context << ": " << (run.boxes.empty() ? "" : run.boxes[0].text);
    EXPECT_EQ(ReadBytes(kEStateFile), kResetState) << context;
  }

  std::string tool_;
};

// `reg query <key> /s` through Wine's reg.exe: "<subkey>|<value>" -> "<type> <data>".
std::map<std::string, std::string> QueryWithRegExe(const std::string& key) {
  const ScratchFolder scratch;
  const std::string output = scratch / "reg-query.txt";
  const ProcessResult run =
      RunProcess("C:\\windows\\system32\\cmd.exe /c reg query \"HKCU\\" + key + "\" /s > " + Quoted(output));
  std::map<std::string, std::string> values;
  EXPECT_TRUE(Started(run));
  if (!run.startError.empty()) return values;
  EXPECT_EQ(run.exitCode, 0u);
  std::istringstream lines(ReadBytes(output));
  std::string line, subkey;
  const std::string root = "HKEY_CURRENT_USER\\" + key;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with(root)) {
      subkey = line.substr(root.size());
      continue;
    }
    // "    <name>    <type>    <data>"
    std::istringstream fields(line);
    std::string name, type;
    if (!(fields >> name >> type) || !type.starts_with("REG_")) continue;
    std::string data;
    std::getline(fields, data);
    data.erase(0, data.find_first_not_of(' '));
    values[subkey + "|" + name] = type + " " + data;
  }
  return values;
}

}  // namespace

TEST_F(SysPathsEndToEndTest, OverrideValuesReachTheRegistryAndTheResetStillHappens) {
  const std::string prog = kBase + "\\Prog";
  MakeFolders(prog);
  struct Case {
    const char* name;
    std::string toolPath;
    std::string overrideFile;
  } const cases[] = {
      {"tool in a folder", kBase + "\\Apps\\Tool\\ResetPendingUpdate.exe", kBase + "\\Apps\\DefaultPaths.ini"},
      {"tool in the drive's root", "E:\\PathsE2ETool.exe", "E:\\DefaultPaths.ini"},
  };
  for (const Case& c : cases) {
    DeleteKeyTree(kVendorKey);
    MakeFolders(c.overrideFile.substr(0, c.overrideFile.rfind('\\')));
    WriteBytes(c.overrideFile, "[Common]\r\nPfDir = " + prog + "\r\nDocDir=" + kBase +
                                   "\\Docs\\\r\n[Data]\r\nPID=21\r\n[UpdateInfo]\r\nUpdateVersion=5.0\r\n");
    RunToolAt(c.toolPath, c.name);
    EXPECT_EQ(QueryWithRegExe(kProductKey),
              (std::map<std::string, std::string>{
                  {"\\Data|PID", "REG_SZ 21"},
                  {"\\Paths|DocDir", "REG_SZ " + kBase + "\\Docs\\"},
                  {"\\Paths|PfDir", "REG_SZ " + prog},
              }))
        << c.name;
    RemoveTree(c.overrideFile);
    RemoveTree(c.toolPath);
  }
}

TEST_F(SysPathsEndToEndTest, WithoutAnOverrideFileOnlyTheEmptyKeyIsMade) {
  RunToolAt(kBase + "\\Apps\\Tool\\ResetPendingUpdate.exe", "no override file");
  EXPECT_EQ(DumpKey(kVendorKey), (std::vector<std::string>{"", "Brambleset"}));
}
