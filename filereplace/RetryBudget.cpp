#include "filereplace/SharedFile.h"

#include <windows.h>

#include "filereplace/FileReplaceTesting.h"

bool RetryBudget::Pause() {
  // Scanners, indexers and backups hold files for milliseconds; the profile API rewrites
  // a small file in about as long.
  static constexpr DWORD kPausesMs[] = {20, 40, 80, 160, 200};
  if (pauses_ == sizeof kPausesMs / sizeof kPausesMs[0]) return false;
  FileReplaceSeam()->Sleep(kPausesMs[pauses_++]);
  return true;
}

bool RetryBudget::Redo() {
  constexpr unsigned kRedos = 8;
  if (redos_ == kRedos) return false;
  ++redos_;
  return true;
}
