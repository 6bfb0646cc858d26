#include "paths/FolderExists.h"

#include <windows.h>

namespace {

class CriticalErrorBoxOff {
public:
  CriticalErrorBoxOff() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  ~CriticalErrorBoxOff() { SetErrorMode(previous_); }
  CriticalErrorBoxOff(const CriticalErrorBoxOff&) = delete;
  CriticalErrorBoxOff& operator=(const CriticalErrorBoxOff&) = delete;

private:
  UINT previous_;
};

}  // namespace

bool SafeDirectoryExists(const std::string& dir) {
  if (dir.empty()) return false;
  const CriticalErrorBoxOff guard;
  const DWORD attributes = GetFileAttributesA(dir.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
