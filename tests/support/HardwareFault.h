// Hardware faults on the machine the tests run on.

#pragma once

#include <windows.h>

// Expects `exitCode` to be `expected`, the code a process ends with after an access
// violation. Under qemu-i386 user-mode emulation (the 32-bit Wine of these Linux
// machines) a hardware fault reaches Wine as EXCEPTION_ILLEGAL_INSTRUCTION instead, so
// where a null write, measured once in a thread of this process, raises that, the check
// is left out and the test's output and XML report say why and what the run gave.
void ExpectAccessViolationExitCode(DWORD exitCode, DWORD expected);
