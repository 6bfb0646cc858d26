// The address that the run time's boxes show, as in "Runtime error 216 at ...". For the
// program's own code it is an offset from the start of the executable's image. Anywhere
// else, a system DLL's code above all, it is the raw address. The test reads the image's
// extent from its PE headers, as "PE Format" describes them
// (https://learn.microsoft.com/en-us/windows/win32/debug/pe-format, "SizeOfImage").

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "runtime/ExecutablePath.h"

namespace {

std::uintptr_t AddressOf(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

void CodeOfThisProgram() {}

}  // namespace

TEST(ImageOffsetOf, TheProgramsOwnCodeIsAnOffsetAndEveryOtherAddressStaysRaw) {
  const HMODULE image = GetModuleHandleA(nullptr);
  const std::uintptr_t base = AddressOf(image);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<std::uintptr_t>(dos->e_lfanew));
  const std::uintptr_t size = nt->OptionalHeader.SizeOfImage;
  const std::uintptr_t ownCode = reinterpret_cast<std::uintptr_t>(&CodeOfThisProgram);
  const std::uintptr_t inKernel32 =
      reinterpret_cast<std::uintptr_t>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount"));
  ASSERT_NE(inKernel32, 0u);
  ASSERT_TRUE(inKernel32 < base || inKernel32 >= base + size) << "kernel32.dll lies outside the image";
  const struct {
    const char* name;
    std::uintptr_t address;
    std::uintptr_t shown;
  } cases[] = {
      {"the image's first byte", base, 0},
      {"this program's own code", ownCode, ownCode - base},
      {"the image's last byte", base + size - 1, size - 1},
      {"the first byte past the image", base + size, base + size},
      {"the byte before the image", base - 1, base - 1},
      {"a function of kernel32.dll", inKernel32, inKernel32},
      {"null", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImageOffsetOf(reinterpret_cast<const void*>(c.address)), c.shown) << c.name;
  }
}
