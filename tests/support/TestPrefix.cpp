/*
 * Decides whether this process may write the product's ground: RequireTestPrefix relies on
 * InTestPrefix, which asks UnderWine first, so outside Wine even an existing marker file does not
 * count.
 */
#include "tests/support/TestPrefix.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool InTestPrefix(const char* marker) {
  if (!UnderWine()) return false;
  const DWORD attributes = GetFileAttributesA(marker);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RequireTestPrefix(const char* marker) {
  if (InTestPrefix(marker)) return;
  std::fprintf(stderr,
               "Refused: this test writes C:\\ProgramData\\Tallowmere, drive E: and the product's "
               "registry key, and does so only inside the project's test Wine prefix (made by "
               "scripts/wine-prefix.sh, marked by %s). Run it through ctest.\n",
               marker);
  // _Exit runs no destructors or exit handlers and need not flush streams, so the message is
  // pushed out first.
  std::fflush(stderr);
  // Not a test failure: the fixture's clean-up would still run, and it deletes that ground.
  std::_Exit(3);
}
