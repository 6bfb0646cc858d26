// Registry value data read as text. Input: the value's type (4 bytes, little-endian),
// then its data as stored. Checked against the reading rules, and the text handed on to
// the integer parser as an integer read would.
//
// Report: registry value data to text: type and bytes give the text up to the first NUL,
// an empty text, or invalid, as the reading rules say

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/IntText.h"
#include "core/RegistryText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t type;
  std::memcpy(&type, data, sizeof type);
  // Fuzz mostly the types that matter: the text types and their neighbours.
  if (type > 0xFF) type %= 12;
  const std::string stored(reinterpret_cast<const char*>(data) + 4, size - 4);

  std::optional<std::string> expected;
  if (type == 1 || type == 2) expected = std::string(stored.c_str());  // up to the first NUL
  else if (stored.empty()) expected = std::string();

  const std::optional<std::string> text = DecodeRegistryText(type, stored);
  if (text != expected) {
    std::fprintf(stderr, "type %u, %zu bytes: got %s, expected %s\n", type, stored.size(),
                 text ? ("\"" + *text + "\"").c_str() : "invalid",
                 expected ? ("\"" + *expected + "\"").c_str() : "invalid");
    std::abort();
  }
  if (text) (void)StrToIntDef(*text, 3);
  return 0;
}
