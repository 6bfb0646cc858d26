// The floor of the tool's save under Wine: the file read whole, written to a new file
// beside it and renamed over it, with no INI work. With "check", the target is opened and
// compared byte for byte before the rename, as the save's check does. The two runs'
// difference is what that check costs. The comparison is written here, not linked: the
// save's pulls in ADVAPI32 through its seam, and this program imports what a plain copy
// needs.
//   usage: PlainCopy [check] <file>        Exit code 0 when the file was replaced.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool ReadAll(const char* path, std::string& bytes) {
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) != 0;
  if (ok) bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t filled = 0;
  while (ok && filled < bytes.size()) {
    DWORD read = 0;
    ok = ReadFile(file, bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &read, nullptr) && read > 0;
    filled += read;
  }
  CloseHandle(file);
  return ok;
}

// Read through a buffer of 1 MiB, as the save's check reads.
bool SameBytes(HANDLE file, const std::string& expected) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size) || static_cast<std::size_t>(size.QuadPart) != expected.size()) return false;
  std::string buffer(std::min<std::size_t>(expected.size(), 1 << 20), '\0');
  for (std::size_t done = 0; done < expected.size();) {
    DWORD read = 0;
    const auto want = static_cast<DWORD>(std::min(buffer.size(), expected.size() - done));
    if (!ReadFile(file, buffer.data(), want, &read, nullptr) || read == 0 ||
        std::memcmp(buffer.data(), expected.data() + done, read) != 0)
      return false;
    done += read;
  }
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  std::string line = commandLine ? commandLine : "";
  const bool check = line.rfind("check ", 0) == 0;
  const std::string path = check ? line.substr(6) : line;
  const std::string temporary = path + ".copy";
  std::string bytes;
  if (!ReadAll(path.c_str(), bytes)) return 1;
  const HANDLE out = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const bool ok = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && FlushFileBuffers(out);
  CloseHandle(out);
  if (!ok) return 1;
  if (check) {
    const HANDLE target = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) return 1;
    const bool same = SameBytes(target, bytes);
    CloseHandle(target);
    if (!same) return 1;
  }
  return MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
