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
      // The type as the registry hands it over, by Windows' own numbers (winnt.h): the two
      // text types and the types on either side of them.
      {"type 0, REG_NONE", 0, "x", invalid},
      {"type 1, REG_SZ", 1, "a\0b"s, "a"},
      {"type 2, REG_EXPAND_SZ", 2, "%A%\0"s, "%A%"},
      {"type 3, REG_BINARY", 3, "x", invalid},
      {"type 4, REG_DWORD", 4, "\x10\0\0\0"s, invalid},
      {"type 7, REG_MULTI_SZ", 7, "a\0\0"s, invalid},
      {"type 11, REG_QWORD", 11, "\x10\0\0\0\0\0\0\0"s, invalid},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeRegistryText(c.type, c.data), c.text) << c.name;
}

TEST(RegistryText, LargeStringKeptWhole) {
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(DecodeRegistryText(kRegSz, big + '\0'), big);
}
