#include "runtime/ExecutablePath.h"

#include <windows.h>

#include <cstdint>

std::string ExecutablePath() {
  // GetModuleFileNameA truncates silently when the buffer is short, and then returns the
  // buffer's size. So grow until the whole path fits.
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::uintptr_t ImageOffsetOf(const void* address) {
  const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<std::uintptr_t>(dos->e_lfanew));
  if (value >= base && value < base + nt->OptionalHeader.SizeOfImage) return value - base;
  return value;
}
