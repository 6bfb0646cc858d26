// Two threads under Wine, no GoogleTest: taking one lock in turn, or each working alone.
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

static std::mutex g_lock;
static CRITICAL_SECTION g_section;
static volatile long g_count;

static void Work(const char* mode) {
  for (int i = 0; i < 20000; ++i) {
    if (strcmp(mode, "mutex") == 0) {
      std::lock_guard<std::mutex> hold(g_lock);
      g_count = g_count + 1;
    } else if (strcmp(mode, "section") == 0) {
      EnterCriticalSection(&g_section);
      g_count = g_count + 1;
      LeaveCriticalSection(&g_section);
    } else {
      InterlockedIncrement(&g_count);
    }
  }
}

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "none";
  InitializeCriticalSection(&g_section);
  std::thread other([mode] { Work(mode); });
  Work(mode);
  other.join();
  printf("done %ld\n", g_count);
  return g_count == 40000 ? 0 : 1;
}
