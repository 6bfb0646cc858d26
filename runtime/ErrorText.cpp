#include "runtime/ErrorText.h"

#include <cstdio>

#include "core/PathText.h"

namespace {

std::string Hex8(std::uintptr_t value) {
  char text[24];
  // At least 8 digits, as the 32-bit product shows them. An offset into the image never
  // needs more; an address outside it (a system DLL's, given as it is) takes as many as it
  // has, which in a 64-bit process is usually more.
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

std::string FileNameOfPath(const std::string& path) { return path.substr(FileNameStart(path)); }
