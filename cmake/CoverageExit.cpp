// Linked into every program of the Windows coverage build (PROJECT_COVERAGE): gcov writes
// its counts from a static destructor, which ExitProcess skips, and the run time ends a
// process that way after a hardware fault. Taking the import's place makes every such exit
// write the counts first. The name is the 64-bit import symbol: the coverage build is win64.
#include <windows.h>

extern "C" void __gcov_dump();

namespace {

void WINAPI ExitProcessAfterCounts(UINT code) {
  __gcov_dump();
  const auto exitProcess = reinterpret_cast<void(WINAPI*)(UINT)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ExitProcess")));
  exitProcess(code);
}

}  // namespace

extern "C" {
// The linker takes this definition before kernel32's import library is searched.
void(WINAPI* __imp_ExitProcess)(UINT) = ExitProcessAfterCounts;
}
