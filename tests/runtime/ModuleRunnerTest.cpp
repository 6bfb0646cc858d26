// The run time's handling of hardware faults at the edges of a run, in a probe process
// (RunModulesProbe.cpp): a fault in a finalisation gets the run time's exit code, and
// after the run the process's own fault filter is back and nothing reads the finished
// run's state.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "runtime/ExitCodes.h"
#include "tests/support/HardwareFault.h"
#include "tests/support/ToolProcess.h"

TEST(ModuleRunner, FaultsAtTheEdgesOfARun) {
  const std::string probe = PathFromEnvironment("RUN_MODULES_PROBE_EXE");
  ASSERT_FALSE(probe.empty()) << "RUN_MODULES_PROBE_EXE is set by CTest";
  constexpr DWORD kOwnFilterExit = 77;  // 78: the run left its own filter in place
  struct Case {
    const char* mode;
    DWORD exitCode;
    bool forAccessViolation;  // the code stands for the fault being an access violation
    const char* boxCaption;   // the one box shown, or null for none
  } const cases[] = {
      {"finalize-access-violation", kExitRuntimeAccessViolation, true, nullptr},
      {"crash-after-failed-start", kOwnFilterExit, false, "Error"},
      {"crash-after-run", kOwnFilterExit, false, nullptr},
      // A fault in the main procedure: the application error box and its exit code.
      {"main-access-violation", kExitApplicationError, false, "Application Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ProcessResult run = RunProcess(Quoted(probe) + " " + c.mode);
    ASSERT_TRUE(Started(run));
    EXPECT_FALSE(run.timedOut);
    if (c.forAccessViolation) {
      ExpectAccessViolationExitCode(run.exitCode, c.exitCode);
    } else {
      EXPECT_EQ(run.exitCode, c.exitCode);
    }
    if (!HasDisplay()) continue;  // without a display no box is a window
    ASSERT_EQ(run.boxes.size(), c.boxCaption ? 1u : 0u);
    if (c.boxCaption) {
      EXPECT_EQ(run.boxes[0].caption, c.boxCaption);
    }
  }
}
