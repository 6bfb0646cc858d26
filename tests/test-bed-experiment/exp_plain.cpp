// No GoogleTest: a thread still waiting for the main thread when the process exits.
#include <windows.h>
#include <cstdio>
#include <cstring>
static DWORD WINAPI WaitFor(LPVOID handle) {
  WaitForSingleObject(static_cast<HANDLE>(handle), INFINITE);
  return 0;
}
int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "watcher") == 0) {
    HANDLE self = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId());
    HANDLE t = CreateThread(nullptr, 0, WaitFor, self, 0, nullptr);
    CloseHandle(t);
    Sleep(10);
  }
  puts("done");
  return 0;
}
