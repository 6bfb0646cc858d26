// The starters of the end-to-end tests: a program that cannot be started is reported as
// a failed start that names the program, its command line and the system's error, never
// as an exit code that the program did not give.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "tests/support/InvisibleStation.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolProcess.h"

TEST(StartError, AProgramThatCannotStartIsNamedWithItsCommandLineAndTheSystemError) {
  const ScratchFolder scratch;
  const std::string missing = scratch / "missing.exe";
  const std::string text = "plain text, no program";
  const std::string notAProgram = scratch.MakeFile("not a program.exe", text);
  struct Starter {
    const char* name;
    std::function<::testing::AssertionResult(const std::string&)> run;  // Started() of a run of a command line
  } const starters[] = {
      {"RunProcess", [](const std::string& line) { return Started(RunProcess(line, 10000)); }},
      {"RunOnInvisibleStation, error pipe",
       [](const std::string& line) { return Started(RunOnInvisibleStation(line, ErrorHandle::Pipe, 10000)); }},
      {"RunOnInvisibleStation, no error handle",
       [](const std::string& line) { return Started(RunOnInvisibleStation(line, ErrorHandle::None, 10000)); }},
  };
  struct Case {
    const char* name;
    const std::string& program;
    std::string fileState;  // what the start error says of the program's file
  } const cases[] = {
      {"no such file", missing, "no file there"},
      {"a file that is no program", notAProgram, "the file has " + std::to_string(text.size()) + " bytes, last written "},
  };
  for (const Starter& starter : starters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(starter.name) + ", " + c.name);
      const std::string commandLine = Quoted(c.program) + " first \"second argument\"";
      const ::testing::AssertionResult started = starter.run(commandLine);
      ASSERT_FALSE(started) << "reported as started";
      const std::string error = started.message();
      EXPECT_EQ(error.rfind("failed to start " + c.program + ": CreateProcessA failed with error ", 0), 0u) << error;
      EXPECT_EQ(error.find("failed with error 0 "), std::string::npos) << error;
      EXPECT_NE(error.find(c.fileState), std::string::npos) << error;
      EXPECT_NE(error.find("; command line: " + commandLine), std::string::npos) << error;
    }
  }
}
