#include "runtime/ErrorText.h"

#include <cstdio>

namespace {

std::string Hex8(std::uintptr_t value) {
  char text[24];
  // Addresses are shown as 8 digits, as the 32-bit product shows them; a 64-bit build
  // shows more digits only for offsets beyond 4 GiB, which no image reaches.
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

std::string FormatApplicationError(const std::string& className, const std::string& moduleFileName,
                                   std::uintptr_t offset, const std::string& message) {
  std::string text = "Exception ";
  text.append(className).append(" in module ").append(moduleFileName);
  text.append(" at ").append(Hex8(offset)).append(".\r\n").append(message);
  if (message.empty() || message.back() != '.') text += '.';
  text += "\r\n";
  return text;
}

std::string FormatRuntimeError(int code, std::uintptr_t offset) {
  return "Runtime error " + std::to_string(code) + " at " + Hex8(offset);
}

std::string FileNameOfPath(const std::string& path) {
  const auto cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
