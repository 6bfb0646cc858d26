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

namespace {

struct Case {
  const char* name;
  std::string commandLine;
  bool heldByAReader;         // the state file held open, others may only read it
  DWORD exitCode;
  std::string errorText;      // on the pipe, as a regular expression; "%d": the exit code
  const std::string* fileAfter;
};

class UnattendedRun : public ::testing::Test {
protected:
  void SetUp() override {
    RequireTestPrefix();
    ASSERT_FALSE(tool_.empty() || probe_.empty()) << "RESET_TOOL_EXE and RESET_TOOL_PROBE_EXE are set by CTest";
    ASSERT_NE(pending_, reset_);
  }

  // Runs the case with an error pipe and with no error handle.
  void Run(const Case& c) const {
    for (const ErrorHandle errorHandle : {ErrorHandle::Pipe, ErrorHandle::None}) {
      const std::string where =
          std::string(c.name) + (errorHandle == ErrorHandle::Pipe ? ", error pipe" : ", no error handle");
      MakeFolders(kUpdates);
      WriteBytes(kStateFile, pending_);
      FileHandle holder;
      if (c.heldByAReader)
        holder.reset(CreateFileA(kStateFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                 nullptr));

      const ProcessResult run =
          RunProcess(c.commandLine, {.timeoutMs = 30000, .errorHandle = errorHandle, .invisibleStation = true});
      holder.reset();

      ASSERT_TRUE(Started(run)) << where;
      EXPECT_FALSE(run.timedOut) << where
                                 << ": still running after the time limit: a box that nobody sees waits";
      EXPECT_EQ(run.exitCode, c.exitCode) << where;
      if (errorHandle == ErrorHandle::Pipe) {
        // The text names the code the process ends with.
        const std::string expected = std::regex_replace(c.errorText, std::regex("%d"), std::to_string(c.exitCode));
        EXPECT_TRUE(std::regex_match(run.errorOutput, std::regex(expected)))
            << where << ": " << run.errorOutput;
      }
      EXPECT_EQ(ReadBytes(kStateFile), *c.fileAfter) << where;
      RemoveTree(kProductData);
    }
  }

  const std::string tool_ = PathFromEnvironment("RESET_TOOL_EXE");
  const std::string probe_ = PathFromEnvironment("RESET_TOOL_PROBE_EXE");
  const std::string pending_ = Fixture("other_sections_kept.ini");
  const std::string reset_ = Fixture("other_sections_kept.expected");
};

}  // namespace

TEST_F(UnattendedRun, EndsWithTheBoxsExitCodeAndItsTextOnTheGivenErrorHandle) {
  const Case cases[] = {
      {"the file cannot be saved", Quoted(tool_), true, 1,
       "Exception EFCreateError in module ResetPendingUpdate\\.exe at [0-9A-F]{8}\\.\r\n"
       "Cannot create file C:\\\\ProgramData\\\\Tallowmere\\\\Updates\\\\BST_UpdateInfo\\.ini\\.\r\n\r\n",
       &pending_},
      {"an error at start-up", Quoted(probe_) + " throw", false, 217, "Runtime error %d at [0-9A-F]{8}\r\n",
       &pending_},
      {"a normal run", Quoted(tool_), false, 0, "", &reset_},
  };
  for (const Case& c : cases) Run(c);
}

// Its own CTest entry: skipped where a null write is not an access violation.
TEST_F(UnattendedRun, AccessViolationAtStartUp) {
  Run({"an access violation at start-up", Quoted(probe_) + " access-violation", false, NullWriteExitCode(),
       "Runtime error %d at [0-9A-F]{8}\r\n", &pending_});
  SKIP_UNLESS_NULL_WRITE_IS_ACCESS_VIOLATION();
}
