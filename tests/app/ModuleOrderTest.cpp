#include <gtest/gtest.h>

#include <string>

#include "app/ToolModules.h"

namespace {

int PositionOf(const std::string& name) {
  const auto modules = ToolModules();
  for (std::size_t i = 0; i < modules.size(); ++i)
    if (name == modules[i].name) return static_cast<int>(i);
  return -1;
}

// The theme starts right after the glyph lists it draws from, so it is freed before them.
TEST(ToolModules, MenuModulesStartAfterThePathsAndBeforeTheUpdateState) {
  const int freeRecordList = PositionOf("FreeRecordList");
  const int globalImages = PositionOf("GlobalImages");
  const int xpMenu = PositionOf("XPMenu");
  ASSERT_GE(freeRecordList, 0);
  ASSERT_GE(PositionOf("hgSysPaths"), 0);
  EXPECT_LT(PositionOf("hgSysPaths"), freeRecordList);
  EXPECT_LT(freeRecordList, globalImages);
  EXPECT_EQ(xpMenu, globalImages + 1);
  EXPECT_LT(xpMenu, PositionOf("UpdateState"));
}

}  // namespace
