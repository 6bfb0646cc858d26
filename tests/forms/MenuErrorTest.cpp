// The edge of TForm's window procedure, in a probe process (MenuErrorProbe.cpp): an item's
// painting that raises, inside a real popup menu and in a WM_DRAWITEM sent straight to the
// form, is shown in the run time's "Application Error" box each time, the message gets its
// answer, and the process goes on to its normal end.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/ToolProcess.h"
#include "tests/support/Unchecked.h"

TEST(FormExceptionEdge, APaintThatRaisesIsReportedAndTheProcessGoesOn) {
  if (!HasDisplay()) SKIP_UNCHECKED("the whole row: a popup menu needs the X display");
  const std::string probe = PathFromEnvironment("MENU_ERROR_PROBE_EXE");
  ASSERT_FALSE(probe.empty()) << "MENU_ERROR_PROBE_EXE is set by CTest";
  const ProcessResult run = RunProcess(Quoted(probe));
  ASSERT_TRUE(Started(run));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0u) << "1: the error left the window procedure; 2: the sent paint "
                                 "got another answer; 3: the popup never painted the item";
  ASSERT_EQ(run.boxes.size(), 2u);
  for (const SeenMessageBox& box : run.boxes) {
    EXPECT_EQ(box.caption, "Application Error");
    EXPECT_EQ(box.text.rfind("Exception EOutOfResources in module MenuErrorProbe.exe at ", 0), 0u)
        << box.text;
    EXPECT_NE(box.text.find("\r\nOut of system resources."), std::string::npos) << box.text;
  }
}
