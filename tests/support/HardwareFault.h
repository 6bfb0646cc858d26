// Hardware faults on the machine the tests run on.

#pragma once

#include <windows.h>

#include "tests/support/Unchecked.h"

// Whether a null write raises an access violation here, measured once in a thread of
// this process. Under qemu-i386 user-mode emulation (the 32-bit Wine of these Linux
// machines) it raises EXCEPTION_ILLEGAL_INSTRUCTION (c000001d) instead.
bool NullWriteIsAccessViolation();

// The exit code the run time gives a process that a null write ends: 216 for an access
// violation, or 217, its code for any other fault, where a null write raises another.
DWORD NullWriteExitCode();

// For the end of a row whose run a null write ended, once the exit code and the box of
// NullWriteExitCode() are checked: where that is not 216, what is left is skipped.
#define SKIP_UNLESS_NULL_WRITE_IS_ACCESS_VIOLATION()                                                       \
  do {                                                                                                     \
    if (!NullWriteIsAccessViolation())                                                                     \
      SKIP_UNCHECKED("exit code 216 and its box: a null write here raises EXCEPTION_ILLEGAL_INSTRUCTION " \
                     "(c000001d), not an access violation, as under qemu-i386 user-mode emulation; the "   \
                     "run gave 217, the code of any other fault, as it must");                             \
  } while (0)
