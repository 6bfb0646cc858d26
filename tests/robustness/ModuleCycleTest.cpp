// Check: Resources over module cycles
// Tried: Start-up and shutdown cycles of all the tool's modules in one process, each with
// a save that succeeds or fails. The save fails at each step in turn. It also fails at
// each step of the write in place, together with a refusal that sends the save there.
// Every such plan runs twice, after one warm-up cycle of each.
// Expected: Kernel handles, GDI objects and bytes in use in the heaps are the same after
// as before. Every step failed at least once, and each step of the write in place failed
// in place.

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
using filereplace::Route;
using filereplace::Step;
constexpr int kSteps = filereplace::kStepCount;
constexpr const char* kStepNames[kSteps] = {
    "Attributes", "Probe",       "CreateTemporary", "Write",       "Flush", "MarkWhole", "Check",
    "Replace",    "PosixRename", "DeleteProbe",     "OpenInPlace", "Grow",  "Recover"};

// The steps a cycle's save fails (access denied, at every try): each step alone, and each
// step of the write in place together with a refusal that sends the save there (at the
// probe, the temporary file or the rename), since alone such a step is met only on the
// rename route. The last plan fails nothing.
struct Plan {
  Step refusal, step;
};
constexpr Step kNone = Step::Count;
constexpr Plan kPlans[] = {
    {kNone, Step::Attributes}, {kNone, Step::Probe}, {kNone, Step::CreateTemporary}, {kNone, Step::Write},
    {kNone, Step::Flush}, {kNone, Step::MarkWhole}, {kNone, Step::Check}, {kNone, Step::Replace},
    {kNone, Step::PosixRename}, {Step::PosixRename, Step::DeleteProbe}, {kNone, Step::Recover},
    {Step::Probe, Step::OpenInPlace}, {Step::Replace, Step::Grow}, {Step::CreateTemporary, Step::Write},
    {Step::Probe, Step::Flush}, {Step::CreateTemporary, Step::Check}, {Step::Replace, Step::OpenInPlace},
    {kNone, kNone},
};
constexpr int kPlanCount = sizeof kPlans / sizeof kPlans[0];

int g_cycle = 0;
bool g_inPlace = false;  // the writer of the save now running went in place
bool g_recording = false;
int g_failed[kSteps][2] = {};  // tries failed, by step and by whether the save was in place

DWORD FailPlannedSteps(Step step) {
  if (step == Step::Attributes) g_inPlace = false;  // a writer's first step
  const Plan& plan = kPlans[g_cycle % kPlanCount];
  if (step != plan.refusal && step != plan.step) return ERROR_SUCCESS;
  if (g_recording) ++g_failed[static_cast<int>(step)][g_inPlace];
  return ERROR_ACCESS_DENIED;
}
void SeeRoute(Route route) { g_inPlace |= route == Route::InPlace; }
// The budget's pauses are counted, not slept.
void WINAPI NoPause(DWORD) {}

// The main procedure of a cycle: a reset of the scratch state file, through either route
// of the save or failing. The file starts shorter than the text saved, so that in place
// the save lengthens it first. Errors stay here: an error box would wait.
void SaveOnce() {
  WriteBytes(g_stateFile, "[UpdateState]\r\n");
  // The file missing, and a whole copy of it left by a save that died in its rename.
  if (kPlans[g_cycle % kPlanCount].step == Step::Recover) {
    RemoveTree(g_stateFile);
    WriteBytes(g_stateFile + ".1-0-0.whole.tmp", "[UpdateState]\r\n");
  }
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
  FileReplaceCalls calls = FileReplaceSeam().System();
  calls.Fault = FailPlannedSteps;
  calls.RouteTaken = SeeRoute;
  calls.Sleep = NoPause;
  const ScopedSeamOverride<FileReplaceCalls> seam(FileReplaceSeam(), calls);

  auto cycles = [](int count) {
    for (int i = 0; i < count; ++i, ++g_cycle) ASSERT_EQ(RunModules(ToolModules(), SaveOnce), 0);
  };
  cycles(kPlanCount);  // first-time work of every plan: lazily loaded DLLs, caches, the paths
  const Usage before = Measure();
  // Enough to fail each step twice: every plan twice.
  constexpr int kCycles = 2 * kPlanCount;
  g_recording = true;
  cycles(kCycles);
  g_recording = false;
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

  // Every step failed while leaks were counted, and the steps that both routes take failed
  // on each.
  std::string failed;
  for (int step = 0; step < kSteps; ++step) {
    const int* tries = g_failed[step];
    EXPECT_GT(tries[0] + tries[1], 0) << kStepNames[step] << " was never failed";
    failed += std::string(failed.empty() ? "" : ", ") + kStepNames[step] + " " + std::to_string(tries[0]) + "/" +
              std::to_string(tries[1]);
  }
  for (const Step step : {Step::OpenInPlace, Step::Grow, Step::Write, Step::Flush, Step::Check})
    EXPECT_GT(g_failed[static_cast<int>(step)][1], 0) << kStepNames[static_cast<int>(step)] << " never failed in place";
  for (const Step step : {Step::Write, Step::Flush, Step::Check})
    EXPECT_GT(g_failed[static_cast<int>(step)][0], 0)
        << kStepNames[static_cast<int>(step)] << " never failed on the rename route";

  RecordProperty("cycles", kCycles);
  RecordProperty("handles", std::to_string(before.handles) + " -> " + std::to_string(after.handles));
  RecordProperty("gdi_objects", std::to_string(before.gdi) + " -> " + std::to_string(after.gdi));
  RecordProperty("heap_bytes", std::to_string(before.heapBytes) + " -> " + std::to_string(after.heapBytes));
  std::printf("%d cycles: handles %lu -> %lu, GDI objects %lu -> %lu, heap bytes %llu -> %llu; "
              "tries failed per step (before going in place/in place): %s\n",
              kCycles, before.handles, after.handles, before.gdi, after.gdi,
              static_cast<unsigned long long>(before.heapBytes), static_cast<unsigned long long>(after.heapBytes),
              failed.c_str());
}

}  // namespace
