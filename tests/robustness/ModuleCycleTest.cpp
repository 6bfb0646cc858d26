// Check: Resources over module cycles
// Tried: 500 start-up and shutdown cycles of all the tool's modules in one process, each
// with a save that succeeds or fails at one of its steps (after 20 cycles of warm-up).
// Expected: Kernel handles, GDI objects and bytes in use in the heaps the same after as
// before.

#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/ToolModules.h"
#include "ini/MemIniFile.h"
#include "filereplace/FileReplaceTesting.h"
#include "runtime/Exceptions.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/TestFiles.h"

namespace {

// Wine answers GetProcessHandleCount and GetGuiResources with 0, so the counts come from
// where Wine keeps them too: the system's handle list, and the process's GDI handle table.
DWORD KernelHandles() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return count;
  using Query = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  struct Entry {  // SYSTEM_HANDLE_TABLE_ENTRY_INFO
    USHORT processId, creatorBackTraceIndex;
    UCHAR objectType, attributes;
    USHORT handle;
    PVOID object;
    ACCESS_MASK grantedAccess;
  };
  std::vector<char> buffer(1 << 20);
  ULONG needed = 0;
  while (query(16 /* SystemHandleInformation */, buffer.data(), static_cast<ULONG>(buffer.size()), &needed) != 0)
    buffer.resize(buffer.size() * 2);
  const ULONG entries = *reinterpret_cast<ULONG*>(buffer.data());
  const auto* entry = reinterpret_cast<const Entry*>(buffer.data() + sizeof(void*));
  for (ULONG i = 0; i < entries; ++i)
    if (entry[i].processId == static_cast<USHORT>(GetCurrentProcessId())) ++count;
  return count;
}

// One entry of the GDI handle table that the PEB points to (GdiSharedHandleTable). Wine
// keeps the 64-bit layout in processes of both kinds.
struct GdiHandleEntry {
  std::uint64_t object;
  std::uint32_t owner;
  std::uint16_t unique;
  std::uint8_t type, flags;
  std::uint64_t user;
};
static_assert(sizeof(GdiHandleEntry) == 24);

template <class T>
T At(const void* base, std::ptrdiff_t offset) {
  T value;
  std::memcpy(&value, static_cast<const std::uint8_t*>(base) + offset, sizeof value);
  return value;
}

// The thread's TEB, asked of ntdll (GCC 12 rejects NtCurrentTeb's segment read at -O3
// with a false array-bounds error).
const void* CurrentTeb() {
  struct {  // THREAD_BASIC_INFORMATION
    NTSTATUS exitStatus;
    PVOID tebBaseAddress;
    CLIENT_ID clientId;
    ULONG_PTR affinityMask;
    LONG priority, basePriority;
  } basic{};
  using Query = NTSTATUS(NTAPI*)(HANDLE, THREADINFOCLASS, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
  if (query(GetCurrentThread(), ThreadBasicInformation, &basic, sizeof basic, nullptr) != 0) return nullptr;
  return basic.tebBaseAddress;
}

const GdiHandleEntry* GdiHandleTable() {
  const void* teb = CurrentTeb();
  if (!teb) return nullptr;
  BOOL wow64 = FALSE;
  if (sizeof(void*) == 4 && IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
    // Under WoW64 Wine fills in only the 64-bit PEB's pointer (the 32-bit PEB's stays
    // null): the 64-bit TEB lies WowTebOffset (TEB32 0xFDC) away, its PEB at 0x60.
    const auto* teb64 = static_cast<const std::uint8_t*>(teb) + At<LONG>(teb, 0xFDC);
    const auto peb64 = static_cast<std::uintptr_t>(At<std::uint64_t>(teb64, 0x60));
    return reinterpret_cast<const GdiHandleEntry*>(
        static_cast<std::uintptr_t>(At<std::uint64_t>(reinterpret_cast<const void*>(peb64), 0xF8)));
  }
  const void* peb = At<const void*>(teb, sizeof(void*) == 8 ? 0x60 : 0x30);
  return At<const GdiHandleEntry*>(peb, sizeof(void*) == 8 ? 0xF8 : 0x94);
}

DWORD GdiObjects() {
  if (const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return count;
  const GdiHandleEntry* table = GdiHandleTable();
  DWORD count = 0;
  for (int i = 0; table && i < 0x4000; ++i) count += table[i].type != 0;  // Wine's table is per process
  return count;
}

// Bytes in use in the process's heaps (the C and C++ allocators draw from them).
SIZE_T HeapBytes() {
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  SIZE_T used = 0;
  for (HANDLE heap : heaps) {
    PROCESS_HEAP_ENTRY entry{};
    HeapLock(heap);
    while (HeapWalk(heap, &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
    HeapUnlock(heap);
  }
  return used;
}

struct Usage {
  DWORD handles, gdi;
  SIZE_T heapBytes;
};
Usage Measure() { return {KernelHandles(), GdiObjects(), HeapBytes()}; }

std::string g_stateFile;
int g_cycle = 0;
using filereplace::Step;
// Access denied at one step of the save, each step in turn and then none, so that every
// failure of either route is leak-checked: at the probe, the temporary file or the rename
// it sends the save to the write in place, at the others it fails the save. The budget's
// pauses are counted, not slept.
DWORD FailOneStep(Step step) {
  return g_cycle % (filereplace::kStepCount + 1) == static_cast<int>(step) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}
void WINAPI NoPause(DWORD) {}

// The main procedure of a cycle: a reset of the scratch state file, through either route
// of the save or failing. Errors stay here: an error box would wait.
void SaveOnce() {
  try {
    TMemIniFile store(g_stateFile);
    store.WriteInteger("UpdateState", "PendingFlag", g_cycle);
    store.WriteString("UpdateState", "PendingFN", "");
    store.UpdateFile();
  } catch (const Exception&) {
  }
}

TEST(ModuleCycles, LeaveNoHandlesGdiObjectsOrMemoryBehind) {
  const ScratchUserKey userKey;  // start-up writes the product key
  const ScratchFolder folder;
  g_stateFile = folder / "BST_UpdateInfo.ini";
  filereplace::Calls calls = filereplace::Seam().System();
  calls.fault = FailOneStep;
  calls.sleep = NoPause;
  const ScopedSeamOverride<filereplace::Calls> seam(filereplace::Seam(), calls);

  auto cycles = [](int count) {
    for (int i = 0; i < count; ++i, ++g_cycle) ASSERT_EQ(RunModules(ToolModules(), SaveOnce), 0);
  };
  cycles(20);  // first-time work: lazily loaded DLLs, caches, the paths resolved once
  const Usage before = Measure();
  constexpr int kCycles = 500;
  cycles(kCycles);
  const Usage after = Measure();

  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"BST_UpdateInfo.ini"});

  EXPECT_GT(before.handles, 0u) << "the handle count is readable";
  EXPECT_GT(before.gdi, 0u) << "the GDI object count is readable";
  EXPECT_EQ(after.handles, before.handles);
  EXPECT_EQ(after.gdi, before.gdi);
  EXPECT_GT(before.heapBytes, 0u) << "the heap is readable";
  // Exact: what every cycle allocates it frees (a cache that grew once would show as a
  // difference too, and was filled in the warm-up).
  EXPECT_EQ(after.heapBytes, before.heapBytes);
  RecordProperty("cycles", kCycles);
  RecordProperty("handles", std::to_string(before.handles) + " -> " + std::to_string(after.handles));
  RecordProperty("gdi_objects", std::to_string(before.gdi) + " -> " + std::to_string(after.gdi));
  RecordProperty("heap_bytes", std::to_string(before.heapBytes) + " -> " + std::to_string(after.heapBytes));
  std::printf("%d cycles: handles %lu -> %lu, GDI objects %lu -> %lu, heap bytes %llu -> %llu\n", kCycles,
              before.handles, after.handles, before.gdi, after.gdi,
              static_cast<unsigned long long>(before.heapBytes), static_cast<unsigned long long>(after.heapBytes));
}

}  // namespace
