#include <gtest/gtest.h>

#include "core/IntText.h"

TEST(IntText, ParsesDecimalAndHexFormsOrGivesTheDefault) {
  constexpr std::int32_t kDefault = 4242;
  struct Case {
    const char* text;
    std::int32_t expected;
  } const cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", kDefault},
      {"-2147483649", kDefault},
      {"99999999999999999999", kDefault},
      {"$10", 16},
      {"x10", 16},
      {"X1f", 31},
      {"0x10", 16},
      {"0XaB", 171},
      {"0x7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},
      {"0x80000000", INT32_MIN},
      {"0x00000010", 16},
      {"0x000000010", kDefault},  // nine digits
      {"0x", kDefault},
      {"$", kDefault},
      {"-$10", kDefault},  // no sign before a hex prefix
      {"+0x10", kDefault},
      {"", kDefault},
      {"-", kDefault},
      {" 5", kDefault},
      {"5 ", kDefault},
      {"5a", kDefault},
      {"1.0", kDefault},
      {"0x1G", kDefault},
      {"h10", kDefault},
      // Each digit class on both sides of its bounds: '0'-'9', 'a'-'f', 'A'-'F'.
      {"19", 19},
      {"/1", kDefault},
      {"1:", kDefault},
      {"0x19", 25},
      {"$9", 9},
      {"$A", 10},
      {"0xA0", 160},
      {"$af", 175},
      {"$FA", 250},
      {"$/", kDefault},
      {"$:", kDefault},
      {"$@", kDefault},
      {"$G", kDefault},
      {"$`", kDefault},
      {"$g", kDefault},
      // Only 'x', 'X' and '$' mark hex.
      {"w10", kDefault},
      {"y10", kDefault},
      {"z1", kDefault},
      {"#10", kDefault},
      {"%10", kDefault},
      {"0y10", kDefault},
      {"x", kDefault},
      {"X", kDefault},
      {"+", kDefault},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, kDefault), c.expected) << '"' << c.text << '"';
}

TEST(IntText, WritesPlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-15), "-15");
  EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(IntToStr(2147483647), "2147483647");
}
