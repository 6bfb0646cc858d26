#include "core/RegistryText.h"

std::optional<std::string> DecodeRegistryText(std::uint32_t type, std::string_view data) {
  if (type == kRegSz || type == kRegExpandSz) {
    // Stored data need not end in a NUL, and may hold more after one.
    const auto nul = data.find('\0');
    if (nul != std::string_view::npos) data = data.substr(0, nul);
    return std::string(data);
  }
  if (data.empty()) return std::string();
  return std::nullopt;
}
