#include "tests/support/HardwareFault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "handles/KernelHandles.h"

namespace {

volatile std::uintptr_t g_nullAddress = 0;
DWORD g_faultingThread = 0;
volatile DWORD g_faultCode = 0;

DWORD WINAPI WriteToNull(void*) {
  *reinterpret_cast<volatile int*>(g_nullAddress) = 1;
  return 0;
}

// Records the fault and ends its thread: nothing of the thread is left to resume.
LONG CALLBACK RecordFault(EXCEPTION_POINTERS* info) {
  if (GetCurrentThreadId() != g_faultingThread) return EXCEPTION_CONTINUE_SEARCH;
  g_faultCode = info->ExceptionRecord->ExceptionCode;
  ExitThread(1);
}

DWORD NullWriteExceptionCode() {
  void* handler = AddVectoredExceptionHandler(1, RecordFault);
  {
    KernelHandle thread(CreateThread(nullptr, 0, WriteToNull, nullptr, CREATE_SUSPENDED, &g_faultingThread));
    ResumeThread(thread.get());
    WaitForSingleObject(thread.get(), INFINITE);
  }
  RemoveVectoredExceptionHandler(handler);
  return g_faultCode;
}

}  // namespace

void ExpectAccessViolationExitCode(DWORD exitCode, DWORD expected) {
  static const DWORD nullWriteRaises = NullWriteExceptionCode();
  if (nullWriteRaises != EXCEPTION_ILLEGAL_INSTRUCTION) {
    EXPECT_EQ(exitCode, expected);
    return;
  }
  const std::string reason = "exit code " + std::to_string(expected) + " not checked (the run gave " +
                             std::to_string(exitCode) +
                             "): a null write here raises EXCEPTION_ILLEGAL_INSTRUCTION (c000001d), not an "
                             "access violation, as under qemu-i386 user-mode emulation";
  std::printf("%s\n", reason.c_str());
  ::testing::Test::RecordProperty("unchecked_exit_code", reason);
}
