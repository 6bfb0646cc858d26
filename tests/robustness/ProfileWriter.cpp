// Another program of the maker's kind, writing the update-state file through the Windows
// profile API, which reads, changes and rewrites the whole file on every call (how it
// shares the file meanwhile: docs/SAVING.md, "The profile API's sharing"). Started
// beside the tool by tests/robustness/shared_file_e2e.py.
//
//   ProfileWriter add <file> <count> <pause-ms>   writes Key0000=v0000 ... into section
//                                                 [Writer], one key per pause; prints
//                                                 "refused <key>" for each write the API
//                                                 answered FALSE, then "written <n>
//                                                 refused <n>"
//   ProfileWriter reset <file>                    what a user would write instead of the
//                                                 tool: PendingFlag=0 and PendingFN= in
//                                                 [UpdateState], through the same API;
//                                                 exit 1 when a write was refused

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Add(const char* file, int count, DWORD pauseMs) {
  int refused = 0;
  for (int i = 0; i < count; ++i) {
    char key[16], value[16];
    std::snprintf(key, sizeof key, "Key%04d", i);
    std::snprintf(value, sizeof value, "v%04d", i);
    if (!WritePrivateProfileStringA("Writer", key, value, file)) {
      ++refused;
      std::printf("refused %s\n", key);
    }
    std::fflush(stdout);
    Sleep(pauseMs);
  }
  std::printf("written %d refused %d\n", count - refused, refused);
  return 0;
}

int Reset(const char* file) {
  const bool flag = WritePrivateProfileStringA("UpdateState", "PendingFlag", "0", file);
  const bool name = WritePrivateProfileStringA("UpdateState", "PendingFN", "", file);
  return flag && name ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "add") == 0)
    return Add(argv[2], std::atoi(argv[3]), static_cast<DWORD>(std::atoi(argv[4])));
  if (argc == 3 && std::strcmp(argv[1], "reset") == 0) return Reset(argv[2]);
  std::fprintf(stderr, "usage: ProfileWriter add <file> <count> <pause-ms> | reset <file>\n");
  return 2;
}
