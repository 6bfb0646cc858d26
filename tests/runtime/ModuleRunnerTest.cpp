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

namespace {

constexpr DWORD kOwnFilterExit = 77;  // 78: the run left its own filter in place

// Runs the probe in `mode`: it ends with `exitCode`, showing one box captioned
// `boxCaption`, or none for null. The wine_session fixture gives the display on which
// the boxes are windows.
void ExpectProbeRun(const char* mode, DWORD exitCode, const char* boxCaption) {
  const std::string probe = PathFromEnvironment("RUN_MODULES_PROBE_EXE");
  ASSERT_FALSE(probe.empty()) << "RUN_MODULES_PROBE_EXE is set by CTest";
  ASSERT_TRUE(HasDisplay()) << "the wine_session fixture gives a display";
  const ProcessResult run = RunProcess(Quoted(probe) + " " + mode);
  ASSERT_TRUE(Started(run)) << mode;
  EXPECT_FALSE(run.timedOut) << mode;
  EXPECT_EQ(run.exitCode, exitCode) << mode;
  ASSERT_EQ(run.boxes.size(), boxCaption ? 1u : 0u) << mode;
  if (boxCaption) {
    EXPECT_EQ(run.boxes[0].caption, boxCaption) << mode;
  }
}

}  // namespace

TEST(ModuleRunner, FaultsAfterTheRunReachTheProcesssOwnFilter) {
  ExpectProbeRun("crash-after-failed-start", kOwnFilterExit, "Error");
  ExpectProbeRun("crash-after-run", kOwnFilterExit, nullptr);
}

// Whatever the fault's code, one that escapes the main procedure is the application's error.
TEST(ModuleRunner, FaultInTheMainProcedureShowsTheApplicationErrorBox) {
  ExpectProbeRun("main-access-violation", kExitApplicationError, "Application Error");
}

// Its own CTest entry: skipped where a null write is not an access violation.
TEST(ModuleRunner, AccessViolationInAFinalisation) {
  ExpectProbeRun("finalize-access-violation", NullWriteExitCode(), nullptr);
  SKIP_UNLESS_NULL_WRITE_IS_ACCESS_VIOLATION();
}
