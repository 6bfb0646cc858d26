// The tool and its start-up probe run unattended: on a window station that nobody sees,
// as under a service, a task run while nobody is logged on or a deployment agent running
// as SYSTEM. No error box may wait there for an OK; each run ends with the exit code the
// box would have been followed by, and a given error handle gets the box's text.

#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

#include "handles/KernelHandles.h"
#include "tests/support/HardwareFault.h"
#include "tests/support/ProductGround.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrefix.h"
#include "tests/support/ToolProcess.h"

TEST(UnattendedRun, EndsWithTheBoxsExitCodeAndItsTextOnTheGivenErrorHandle) {
  RequireTestPrefix();
  const std::string tool = PathFromEnvironment("RESET_TOOL_EXE");
  const std::string probe = PathFromEnvironment("RESET_TOOL_PROBE_EXE");
  ASSERT_FALSE(tool.empty() || probe.empty()) << "RESET_TOOL_EXE and RESET_TOOL_PROBE_EXE are set by CTest";
  const std::string pending = Fixture("other_sections_kept.ini");
  const std::string reset = Fixture("other_sections_kept.expected");
  ASSERT_NE(pending, reset);

  struct Case {
    const char* name;
    std::string commandLine;
    bool heldByAReader;         // the state file held open, others may only read it
    DWORD exitCode;
    bool forAccessViolation;    // the code stands for the fault being an access violation
    std::string errorText;      // on the pipe, as a regular expression; "%d": the exit code
    const std::string* fileAfter;
  } const cases[] = {
      {"the file cannot be saved", Quoted(tool), true, 1, false,
       "Exception EFCreateError in module ResetPendingUpdate\\.exe at [0-9A-F]{8}\\.\r\n"
       "Cannot create file C:\\\\ProgramData\\\\Tallowmere\\\\Updates\\\\BST_UpdateInfo\\.ini\\.\r\n\r\n",
       &pending},
      {"an error at start-up", Quoted(probe) + " throw", false, 217, false, "Runtime error %d at [0-9A-F]{8}\r\n",
       &pending},
      {"an access violation at start-up", Quoted(probe) + " access-violation", false, 216, true,
       "Runtime error %d at [0-9A-F]{8}\r\n", &pending},
      {"a normal run", Quoted(tool), false, 0, false, "", &reset},
  };
  for (const Case& c : cases) {
    for (const ErrorHandle errorHandle : {ErrorHandle::Pipe, ErrorHandle::None}) {
      SCOPED_TRACE(std::string(c.name) + (errorHandle == ErrorHandle::Pipe ? ", error pipe" : ", no error handle"));
      MakeFolders(kUpdates);
      WriteBytes(kStateFile, pending);
      FileHandle holder;
      if (c.heldByAReader)
        holder.reset(CreateFileA(kStateFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                 nullptr));

      const ProcessResult run =
          RunProcess(c.commandLine, {.timeoutMs = 30000, .errorHandle = errorHandle, .invisibleStation = true});
      holder.reset();

      ASSERT_TRUE(Started(run));
      EXPECT_FALSE(run.timedOut) << "still running after the time limit: a box that nobody sees waits";
      if (c.forAccessViolation) {
        ExpectAccessViolationExitCode(run.exitCode, c.exitCode);
      } else {
        EXPECT_EQ(run.exitCode, c.exitCode);
      }
      if (errorHandle == ErrorHandle::Pipe) {
        // The text names the code the process ends with.
        const std::string expected = std::regex_replace(c.errorText, std::regex("%d"), std::to_string(run.exitCode));
        EXPECT_TRUE(std::regex_match(run.errorOutput, std::regex(expected))) << run.errorOutput;
      }
      EXPECT_EQ(ReadBytes(kStateFile), *c.fileAfter);
      RemoveTree(kProductData);
    }
  }
}
