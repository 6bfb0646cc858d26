#include <gtest/gtest.h>

#include "core/RegistryText.h"

TEST(RegistryText, DecodesEveryTypeAndShape) {
  using namespace std::string_literals;
  const std::optional<std::string> invalid;
  struct Case {
    const char* name;
    std::uint32_t type;
    std::string data;
    std::optional<std::string> text;
  } const cases[] = {
      {"REG_SZ", kRegSz, "D:\\Prog\0"s, "D:\\Prog"},
      {"empty REG_SZ", kRegSz, "\0"s, ""},
      {"REG_SZ of no bytes", kRegSz, "", ""},
      {"REG_SZ without NUL", kRegSz, "D:\\Prog", "D:\\Prog"},
      {"REG_SZ with inner NUL", kRegSz, "D:\\A\0D:\\B\0"s, "D:\\A"},
      {"REG_SZ of high bytes", kRegSz, "\xC4\xE9\xFF\0"s, "\xC4\xE9\xFF"},
      {"REG_EXPAND_SZ not expanded", kRegExpandSz, "%TEMP%\\x\0"s, "%TEMP%\\x"},
      {"REG_EXPAND_SZ without NUL", kRegExpandSz, "%A%", "%A%"},
      {"REG_DWORD", kRegDword, "\x10\0\0\0"s, invalid},
      {"REG_QWORD", kRegQword, "\x10\0\0\0\0\0\0\0"s, invalid},
      {"REG_BINARY", kRegBinary, "ab\0"s, invalid},
      {"REG_MULTI_SZ", kRegMultiSz, "a\0b\0\0"s, invalid},
      {"REG_NONE with data", kRegNone, "x", invalid},
      {"unknown type with data", 0x7777, "x", invalid},
      {"empty REG_BINARY", kRegBinary, "", ""},
      {"empty REG_DWORD", kRegDword, "", ""},
      {"empty REG_MULTI_SZ", kRegMultiSz, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeRegistryText(c.type, c.data), c.text) << c.name;
}

TEST(RegistryText, LargeStringKeptWhole) {
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(DecodeRegistryText(kRegSz, big + '\0'), big);
}
