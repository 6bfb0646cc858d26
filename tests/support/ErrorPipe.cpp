#include "tests/support/ErrorPipe.h"

#include <algorithm>

bool MakeErrorPipe(ErrorPipe& pipe) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) return false;
  pipe.read.reset(read);
  pipe.write.reset(write);
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

void Drain(HANDLE pipe, std::string& into) {
  DWORD available = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    char chunk[4096];
    DWORD read = 0;
    if (!ReadFile(pipe, chunk, std::min<DWORD>(available, sizeof chunk), &read, nullptr) || read == 0) return;
    into.append(chunk, read);
  }
}
