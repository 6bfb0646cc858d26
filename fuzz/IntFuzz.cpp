// Integer text: ParseInt32 against a reference written another way (strtoll/strtoul on
// text validated by character classes), and IntToStr against printf.
//
// Report: integer text: ParseInt32 equals an independent reference (strtoll/strtoul on
// validated text). IntToStr equals printf and parses back.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/IntText.h"

namespace {

constexpr const char* kDecimalDigits = "0123456789";
constexpr const char* kHexDigits = "0123456789abcdefABCDEF";

bool AllOf(const std::string& text, const char* allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

std::optional<std::int32_t> ReferenceParse(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  std::string digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.erase(0, 1);
  if (AllOf(digits, kDecimalDigits)) {
    // Leading zeros never change the value; more than ten significant digits is too big.
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos && digits.size() - first > 10) return std::nullopt;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  for (const char* prefix : {"0x", "0X", "$", "x", "X"}) {
    const std::size_t length = std::strlen(prefix);
    if (text.compare(0, length, prefix) != 0) continue;
    const std::string hex = text.substr(length);
    if (hex.size() > 8 || !AllOf(hex, kHexDigits)) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16)));
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto parsed = ParseInt32(text);
  const auto expected = ReferenceParse(text);
  if (parsed != expected) {
    std::fprintf(stderr, "ParseInt32(\"%s\"): got %s, reference %s\n", text.c_str(),
                 parsed ? std::to_string(*parsed).c_str() : "none",
                 expected ? std::to_string(*expected).c_str() : "none");
    std::abort();
  }

  if (size >= 4) {
    std::int32_t value;
    std::memcpy(&value, data, sizeof value);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%d", static_cast<int>(value));
    if (IntToStr(value) != printed || ParseInt32(IntToStr(value)) != value) {
      std::fprintf(stderr, "IntToStr(%s) gave \"%s\"\n", printed, IntToStr(value).c_str());
      std::abort();
    }
  }
  return 0;
}
