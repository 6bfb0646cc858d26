#include <gtest/gtest.h>

#include "runtime/ErrorText.h"

TEST(ErrorText, ApplicationErrorAddsFullStopOnlyWhenMissing) {
  struct Case {
    const char* message;
    const char* expected;
  } const cases[] = {
      {"Cannot create file C:\\x.ini",
       "Exception EFCreateError in module Tool.exe at 0001A2B0.\r\nCannot create file C:\\x.ini.\r\n"},
      {"Stream write error.",
       "Exception EFCreateError in module Tool.exe at 0001A2B0.\r\nStream write error.\r\n"},
      {"", "Exception EFCreateError in module Tool.exe at 0001A2B0.\r\n.\r\n"},
      {"ends with dots...",
       "Exception EFCreateError in module Tool.exe at 0001A2B0.\r\nends with dots...\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatApplicationError("EFCreateError", "Tool.exe", 0x1A2B0, c.message), c.expected)
        << c.message;
  }
}

TEST(ErrorText, AddressesAreEightUpperCaseDigits) {
  EXPECT_EQ(FormatRuntimeError(217, 0xabc), "Runtime error 217 at 00000ABC");
  EXPECT_EQ(FormatRuntimeError(216, 0xDEADBEEF), "Runtime error 216 at DEADBEEF");
}

TEST(ErrorText, FileNameOfPathTakesTheLastComponent) {
  EXPECT_EQ(FileNameOfPath("C:\\Apps\\Tool\\ResetPendingUpdate.exe"), "ResetPendingUpdate.exe");
  EXPECT_EQ(FileNameOfPath("E:Tool.exe"), "Tool.exe");
  EXPECT_EQ(FileNameOfPath("Tool.exe"), "Tool.exe");
}
