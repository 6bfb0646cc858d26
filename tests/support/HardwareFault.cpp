#include "tests/support/HardwareFault.h"

#include <cstdint>

#include "handles/KernelHandles.h"
#include "runtime/ExitCodes.h"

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

bool NullWriteIsAccessViolation() {
  static const DWORD nullWriteRaises = NullWriteExceptionCode();
  return nullWriteRaises == EXCEPTION_ACCESS_VIOLATION;
}

DWORD NullWriteExitCode() {
  return NullWriteIsAccessViolation() ? kExitRuntimeAccessViolation : kExitRuntimeErrorObject;
}
