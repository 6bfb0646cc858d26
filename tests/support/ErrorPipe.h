#pragma once
// A pipe given to a started program as its standard error, read by the test while the
// program runs.

#include <windows.h>

#include <string>

#include "handles/KernelHandles.h"

struct ErrorPipe {
  KernelHandle read;   // this process's end, not inherited
  KernelHandle write;  // the program's end, inheritable; closed here once the program holds its copy
};

// False, with GetLastError set, where the pipe could not be made.
bool MakeErrorPipe(ErrorPipe& pipe);

// Appends what the pipe holds now to `into`, without waiting for more.
void Drain(HANDLE pipe, std::string& into);
