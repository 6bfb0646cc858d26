// The starter of the end-to-end tests: a program that cannot be started is reported as a
// failed start that names the program, its command line and the system's error, never as
// an exit code that the program did not give, whatever the run's options.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolProcess.h"

TEST(StartError, AProgramThatCannotStartIsNamedWithItsCommandLineAndTheSystemError) {
  const ScratchFolder scratch;
  const std::string missing = scratch / "missing.exe";
  const std::string text = "plain text, no program";
  const std::string notAProgram = scratch.MakeFile("not a program.exe", text);
  struct Case {
    const char* name;
    const std::string& program;
    std::string fileState;  // what the start error says of the program's file
  } const cases[] = {
      {"no such file", missing, "no file there"},
      {"a file that is no program", notAProgram, "the file has " + std::to_string(text.size()) + " bytes, last written "},
  };
  const std::pair<ErrorHandle, const char*> errorHandles[] = {
      {ErrorHandle::NotGiven, "no standard handles"}, {ErrorHandle::Pipe, "error pipe"}, {ErrorHandle::None, "null error handle"}};
  // The call, its code (never 0) and the system's text for it.
  const std::regex systemError("CreateProcessA failed with error [1-9][0-9]* \\(.+\\); ");
  for (const bool invisibleStation : {false, true}) {
    for (const auto& [errorHandle, handleName] : errorHandles) {
      for (const Case& c : cases) {
        const std::string where = std::string(invisibleStation ? "invisible station, " : "visible station, ") +
                                  handleName + ", " + c.name;
        const std::string commandLine = Quoted(c.program) + " first \"second argument\"";
        const ::testing::AssertionResult started =
            Started(RunProcess(commandLine, {.timeoutMs = 10000, .errorHandle = errorHandle,
                                             .invisibleStation = invisibleStation}));
        ASSERT_FALSE(started) << where << ": reported as started";
        const std::string error = started.message();
        const std::string opening = "failed to start " + c.program + ": ";
        EXPECT_EQ(error.rfind(opening, 0), 0u) << where << ": " << error;
        EXPECT_TRUE(std::regex_search(error.substr(std::min(opening.size(), error.size())), systemError,
                                      std::regex_constants::match_continuous))
            << where << ": " << error;
        EXPECT_NE(error.find(c.fileState), std::string::npos) << where << ": " << error;
        EXPECT_NE(error.find("; command line: " + commandLine), std::string::npos) << where << ": " << error;
      }
    }
  }
}
