#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "runtime/Exceptions.h"

// One catch arm for the standard library's errors and ours.
TEST(Exceptions, OursAreStandardExceptionsWithTheirMessage) {
  try {
    Raise<EFCreateError>("Cannot create file C:\\x.ini");
    FAIL() << "Raise returned";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Cannot create file C:\\x.ini");
    const auto* ours = dynamic_cast<const Exception*>(&error);
    ASSERT_NE(ours, nullptr);
    EXPECT_STREQ(ours->ClassName(), "EFCreateError");
    EXPECT_NE(ours->Address(), nullptr);
  }
}
