#include "tests/support/ProductGround.h"

#include "tests/support/TestFiles.h"
#include "tests/support/ToolProcess.h"

std::string ProductDataOn(char drive) { return std::string(1, drive) + ":\\ProgramData\\Tallowmere"; }

std::string UpdatesOn(char drive) { return ProductDataOn(drive) + "\\Updates"; }

std::string StateFileOn(char drive) { return UpdatesOn(drive) + "\\BST_UpdateInfo.ini"; }

std::string Fixture(const std::string& name) {
  return ReadBytes(PathFromEnvironment("RESET_TOOL_FIXTURES") + "\\" + name);
}
