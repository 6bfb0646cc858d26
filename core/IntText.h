#pragma once
// Integer text as the product's INI files and registry values hold it.
//
// Accepted: an optionally signed decimal number from -2147483648 to 2147483647
// ("-12", "+7", "007"), or, without a sign, 1 to 8 hexadecimal digits behind "$", "x",
// "X", "0x" or "0X" ("$FF", "0x10", "XFFFFFFFF" is -1). Nothing else: no blanks, no
// stray characters, no empty text, nothing out of range.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::optional<std::int32_t> ParseInt32(std::string_view text);

inline std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) {
  return ParseInt32(text).value_or(defaultValue);
}

// Plain decimal, "-" for negative values, no leading zeros.
std::string IntToStr(std::int32_t value);
