// The check's comparison of the target with the snapshot, apart from the rest of the
// target's checks: it needs KERNEL32 alone, so the benchmark that times it
// (bench/wine/PlainCopy.cpp) imports nothing more than the plain copy it is set against.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "filereplace/SaveSteps.h"

namespace filereplace::steps {

// Byte for byte: another program's write may keep the length and fall within one tick of
// the file's time.
bool Holds(HANDLE file, std::string_view expected) {
  LARGE_INTEGER size = {};
  const LARGE_INTEGER start = {};
  if (!GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) != expected.size() ||
      !SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
    return false;
  std::vector<char> buffer(std::min<std::size_t>(expected.size(), 1 << 20));
  while (!expected.empty()) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(std::min(buffer.size(), expected.size())), &read,
                  nullptr) ||
        read == 0 || std::memcmp(buffer.data(), expected.data(), read) != 0)
      return false;
    expected.remove_prefix(read);
  }
  return true;
}

}  // namespace filereplace::steps
