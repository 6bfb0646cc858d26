// Crash experiments: GoogleTest's scoped traces and threads under Wine, no product code.
// Mode by the first argument; the process returns gtest's result.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <thread>

static int g_rows = 200;

static void TracedLoop(const char* who) {
  for (int i = 0; i < g_rows; ++i) {
    SCOPED_TRACE(std::string(who) + " row " + std::to_string(i));
    EXPECT_EQ(i * 2, i + i);
  }
}

static void PlainLoop(const char* who) {
  for (int i = 0; i < g_rows; ++i) EXPECT_EQ(i * 2, i + i) << who << " row " << i;
}

// Like GoogleTest's own watcher: a thread that waits for the main thread to end, still
// waiting when the process exits.
static DWORD WINAPI WaitFor(LPVOID handle) {
  WaitForSingleObject(static_cast<HANDLE>(handle), INFINITE);
  return 0;
}
static void StartWatcher() {
  HANDLE self = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId());
  HANDLE t = CreateThread(nullptr, 0, WaitFor, self, CREATE_SUSPENDED, nullptr);
  SetThreadPriority(t, GetThreadPriority(GetCurrentThread()));
  ResumeThread(t);
  CloseHandle(t);
}

TEST(Exp, Trace) { TracedLoop("main"); }
TEST(Exp, Plain) { PlainLoop("main"); }
TEST(Exp, TraceAndThread) {
  std::thread other([] { TracedLoop("other"); });
  TracedLoop("main");
  other.join();
}
TEST(Exp, PlainAndThread) {
  std::thread other([] { PlainLoop("other"); });
  PlainLoop("main");
  other.join();
}
TEST(Exp, PlainAndWatcher) {
  StartWatcher();
  PlainLoop("main");
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (const char* rows = getenv("EXP_ROWS")) g_rows = atoi(rows);
  return RUN_ALL_TESTS();
}
