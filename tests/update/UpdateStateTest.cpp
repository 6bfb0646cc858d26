// Which updates folder the tool picks from its own path: C:'s when it exists, else the
// one on the drive the tool was started from. GetModuleFileName gives the path "in the
// same format that was specified when the module was loaded"
// (https://learn.microsoft.com/en-us/windows/win32/api/libloaderapi/nf-libloaderapi-getmodulefilenamea),
// so a tool started through `\\?\D:\...` (the way into a folder deeper than MAX_PATH
// without long-path support), its device form `\\.\D:\...` or `\\?\UNC\server\share\...`
// sees that form; the prefixes are described in "Naming Files, Paths, and Namespaces"
// (https://learn.microsoft.com/en-us/windows/win32/fileio/naming-a-file). Wine hands the
// program its path without the prefix, so the tool's path and the folders that exist are
// given to GetUpdatesFolder; only Windows shows the prefixed path itself.
//
// The update-state file is shared with the maker's application (how the profile API
// shares it: docs/SAVING.md, "The profile API's sharing"): a moment's hold at the load is
// waited for within the store's budget, and a file held past it is left alone; a hold
// met at the save fails it. The pauses go through the file replacement's seam, where the
// test lets the holder go.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "filereplace/FileReplaceTesting.h"
#include "handles/KernelHandles.h"
#include "runtime/Exceptions.h"
#include "update/UpdateState.h"
#include "tests/support/ProductGround.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFiles.h"

namespace {

std::string g_toolPath;
std::vector<std::string> g_folders;

std::string ToolPath() { return g_toolPath; }

bool FolderExists(const std::string& path) {
  for (const std::string& folder : g_folders)
    if (folder == path) return true;
  return false;
}

// The updates folder of tests/support/ProductGround.h, as GetUpdatesFolder names it: with
// its trailing backslash.
std::string UpdatesFolderOn(char drive) { return UpdatesOn(drive) + "\\"; }

// A drive letter wrongly read from a path finds a folder wherever it looks, except on C:.
std::vector<std::string> OnEveryDriveButC() {
  std::vector<std::string> folders;
  for (char drive = 'A'; drive <= 'Z'; ++drive)
    if (drive != 'C') folders.push_back(UpdatesFolderOn(drive));
  return folders;
}

constexpr UpdatesFolderProbes kProbes = {ToolPath, FolderExists};

}  // namespace

TEST(UpdatesFolder, TheToolsDriveIsReadPastALongPathOrDevicePrefixAndAUncPathHasNone) {
  struct Case {
    const char* toolPath;
    std::vector<std::string> folders;  // the updates folders that exist
    std::string expected;
  } const cases[] = {
      {"E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesFolderOn('E')}, UpdatesFolderOn('E')},
      {"E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesFolderOn('D')}, ""},
      {"E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesFolderOn('C'), UpdatesFolderOn('E')},
       UpdatesFolderOn('C')},
      {"\\\\?\\E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesFolderOn('E')}, UpdatesFolderOn('E')},
      {"\\\\?\\E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesFolderOn('D')}, ""},
      {"\\\\?\\E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesFolderOn('C'), UpdatesFolderOn('E')},
       UpdatesFolderOn('C')},
      {"\\\\.\\E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesFolderOn('E')}, UpdatesFolderOn('E')},
      {"\\\\.\\E:\\Brambleset\\ResetPendingUpdate.exe", {UpdatesFolderOn('D')}, ""},
      {"\\\\server\\share\\ResetPendingUpdate.exe", OnEveryDriveButC(), ""},
      {"\\\\?\\UNC\\server\\share\\ResetPendingUpdate.exe", OnEveryDriveButC(), ""},
      {"\\\\?\\UNC\\server\\share\\ResetPendingUpdate.exe", {UpdatesFolderOn('C')}, UpdatesFolderOn('C')},
      {"\\\\.\\UNC\\server\\share\\ResetPendingUpdate.exe", OnEveryDriveButC(), ""},
      {"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\ResetPendingUpdate.exe", OnEveryDriveButC(), ""},
      {"", OnEveryDriveButC(), ""},
  };
  for (const Case& c : cases) {
    // Named in the message, not by SCOPED_TRACE: its thread-local trace stack crashed the
    // emulated 32-bit run at random (measured).
    g_toolPath = c.toolPath;
    g_folders = c.folders;
    EXPECT_EQ(GetUpdatesFolder(kProbes), c.expected) << "started from \"" << c.toolPath << "\"";
  }
}

namespace {

int g_probes = 0;
int g_throwAt = 0;
std::string ThrowingToolPath() {
  if (++g_probes == g_throwAt) throw std::runtime_error("no path");
  return "E:\\Brambleset\\ResetPendingUpdate.exe";
}
bool ThrowingFolderExists(const std::string&) {
  if (++g_probes == g_throwAt) throw std::runtime_error("no answer");
  return false;
}

}  // namespace

// An error while looking is dropped: the folder as far as it was made comes back.
TEST(UpdatesFolder, NeverRaisesAndGivesTheFolderAsFarAsItWasMade) {
  struct Case {
    const char* name;
    int throwAt;  // which probe throws: C:'s test, the tool's path, E:'s test
    std::string expected;
  } const cases[] = {
      {"the test of C:'s folder", 1, UpdatesFolderOn('C')},
      {"the tool's path", 2, UpdatesFolderOn('C')},
      {"the test of the tool drive's folder", 3, UpdatesFolderOn('E')},
  };
  for (const Case& c : cases) {
    g_probes = 0;
    g_throwAt = c.throwAt;
    std::string folder;
    EXPECT_NO_THROW(folder = GetUpdatesFolder({ThrowingToolPath, ThrowingFolderExists})) << c.name;
    EXPECT_EQ(folder, c.expected) << c.name;
    EXPECT_EQ(g_probes, c.throwAt) << c.name;
  }
}

namespace {

// A program that holds the file, without letting others read it or open for writing, and
// lets go as the store's `releaseAt`-th pause begins (0: never).
FileHandle g_holder;
int g_pauses = 0;
int g_releaseAt = 0;
void WINAPI CountPause(DWORD) {
  if (++g_pauses == g_releaseAt) g_holder.reset();
}

}  // namespace

TEST(WritePendingUpdateState, AMomentsHoldIsWaitedForAndAFileStillHeldIsLeftAlone) {
  const ScratchFolder folder;
  const std::string file = folder / "BST_UpdateInfo.ini";
  const std::string old = "[Main]\r\nVersion=4.2\r\n\r\n[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n";
  const std::string reset = "[Main]\r\nVersion=4.2\r\n\r\n[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n";
  FileReplaceCalls calls = FileReplaceSeam().System();
  calls.Sleep = CountPause;
  const ScopedSeamOverride<FileReplaceCalls> seam(FileReplaceSeam(), calls);
  constexpr DWORD kNoOne = 0;
  constexpr DWORD kReadersAndWriters = FILE_SHARE_READ | FILE_SHARE_WRITE;
  struct Case {
    const char* name;
    DWORD sharing;  // what the holder lets others do
    int releaseAt;
    std::string expected;
    int pauses;
  } const cases[] = {
      {"unshared, let go at the first pause", kNoOne, 1, reset, 1},
      {"unshared, let go at the last pause", kNoOne, 5, reset, 5},
      {"unshared past the budget", kNoOne, 0, old, 5},
      // Open for writing: the load may read it, but does not take what it read.
      {"writing, let go at the first pause", kReadersAndWriters, 1, reset, 1},
      {"writing past the budget", kReadersAndWriters, 0, old, 5},
  };
  for (const Case& c : cases) {
    WriteBytes(file, old);
    g_holder.reset(
        CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, c.sharing, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(g_holder) << c.name;
    g_pauses = 0;
    g_releaseAt = c.releaseAt;
    EXPECT_NO_THROW(WritePendingUpdateState(file, 0, "")) << c.name;
    g_holder.reset();
    EXPECT_EQ(ReadBytes(file), c.expected) << c.name;
    EXPECT_EQ(g_pauses, c.pauses) << c.name;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
  }
}

namespace {

// Another program at the save's first look at the target: it takes the file for good,
// unshared, or it writes the file and takes it as the store reads it again.
enum class Other { Holds, WritesThenHolds };
Other g_other;
std::string g_file;
std::string g_theirs;
int g_checks = 0;
bool g_holdAtRead = false;

void HoldUnshared() {
  g_holder.reset(CreateFileA(g_file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

DWORD OtherProgramAtCheck(filereplace::Step step) {
  if (step != filereplace::Step::Check || ++g_checks != 1) return ERROR_SUCCESS;
  if (g_other == Other::Holds) {
    HoldUnshared();
  } else {
    WriteBytes(g_file, g_theirs);
    g_holdAtRead = true;
  }
  return ERROR_SUCCESS;
}

// The hold comes at the read's own open, which shares everything: the check's open that
// follows the write, and the save's other opens, go through the same seam.
HANDLE WINAPI HoldBeforeReread(LPCSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE templateFile) {
  constexpr DWORD kReadsOpen = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (g_holdAtRead && !g_holder && access == GENERIC_READ && sharing == kReadsOpen) HoldUnshared();
  return CreateFileA(name, access, sharing, security, disposition, flags, templateFile);
}

}  // namespace

// Left alone is what a hold at the first read gets. A hold met at the save, once the
// budget's pauses are spent, or when the file is read again after another program's
// write, fails the save: "Cannot create file", which the tool shows in its box (exit 1).
TEST(WritePendingUpdateState, AFileHeldAtTheSaveFailsItWithNothingReplaced) {
  const ScratchFolder folder;
  g_file = folder / "BST_UpdateInfo.ini";
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n";
  g_theirs = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg2.exe\r\n\r\n";
  FileReplaceCalls saveCalls = FileReplaceSeam().System();
  saveCalls.Sleep = CountPause;
  saveCalls.Fault = OtherProgramAtCheck;
  const ScopedSeamOverride<FileReplaceCalls> saveSeam(FileReplaceSeam(), saveCalls);
  FileReplaceCalls loadCalls = saveCalls;
  loadCalls.CreateFileA = HoldBeforeReread;
  const ScopedSeamOverride<FileReplaceCalls> loadSeam(FileReplaceSeam(), loadCalls);
  struct Case {
    const char* name;
    Other other;
    std::string expected;
  } const cases[] = {
      {"held at the save's check", Other::Holds, old},
      {"written, then held as it is read again", Other::WritesThenHolds, g_theirs},
  };
  for (const Case& c : cases) {
    WriteBytes(g_file, old);
    g_other = c.other;
    g_checks = 0;
    g_holdAtRead = false;
    g_pauses = 0;
    g_releaseAt = 0;
    std::string error;
    try {
      WritePendingUpdateState(g_file, 0, "");
    } catch (const Exception& e) {
      error = std::string(e.ClassName()) + ": " + e.Message();
    }
    g_holder.reset();
    EXPECT_EQ(error, "EFCreateError: Cannot create file " + g_file) << c.name;
    EXPECT_EQ(g_pauses, 5) << c.name;
    EXPECT_EQ(ReadBytes(g_file), c.expected) << c.name;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
  }
}

namespace {

HANDLE WINAPI DenyAccess(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// A file this account may not read is no moment's hold: left alone at once, no pause.
// (Wine run as root reads every file, so the refusal is given through the store's seam.)
TEST(WritePendingUpdateState, AFileThatMayNotBeReadIsLeftAloneAtOnce) {
  const ScratchFolder folder;
  const std::string file = folder / "BST_UpdateInfo.ini";
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n";
  WriteBytes(file, old);
  FileReplaceCalls saveCalls = FileReplaceSeam().System();
  saveCalls.Sleep = CountPause;
  const ScopedSeamOverride<FileReplaceCalls> saveSeam(FileReplaceSeam(), saveCalls);
  FileReplaceCalls loadCalls = saveCalls;
  loadCalls.CreateFileA = DenyAccess;
  const ScopedSeamOverride<FileReplaceCalls> loadSeam(FileReplaceSeam(), loadCalls);
  g_pauses = 0;
  g_releaseAt = 0;
  EXPECT_NO_THROW(WritePendingUpdateState(file, 0, ""));
  EXPECT_EQ(g_pauses, 0);
  EXPECT_EQ(ReadBytes(file), old);
}

namespace {

// The first read's ReadFile refused by a byte-range lock until the `releaseAt`-th pause.
bool g_readLocked = false;
BOOL WINAPI ReadUnlessLocked(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (g_readLocked) return SetLastError(ERROR_LOCK_VIOLATION), FALSE;
  return ReadFile(file, buffer, size, read, overlapped);
}
void WINAPI UnlockAtPause(DWORD) {
  if (++g_pauses == g_releaseAt) g_readLocked = false;
}

}  // namespace

// LockFileEx (learn.microsoft.com): an exclusive lock makes another handle's ReadFile fail
// with ERROR_LOCK_VIOLATION. The locker is saving the file, which takes a moment: the
// first read waits for it within the budget, as for a sharing violation, and a file still
// locked once the pauses are spent is left alone. Wine enforces no lock between handles,
// so the read answers through the seam.
TEST(WritePendingUpdateState, ALockAtTheFirstReadIsWaitedForAsAHold) {
  const ScratchFolder folder;
  const std::string file = folder / "BST_UpdateInfo.ini";
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n";
  const std::string reset = "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n";
  FileReplaceCalls calls = FileReplaceSeam().System();
  calls.ReadFile = ReadUnlessLocked;
  calls.Sleep = UnlockAtPause;
  const ScopedSeamOverride<FileReplaceCalls> seam(FileReplaceSeam(), calls);
  struct Case {
    const char* name;
    int releaseAt;
    std::string expected;
    int pauses;
  } const cases[] = {
      {"unlocked at the first pause", 1, reset, 1},
      {"unlocked at the last pause", 5, reset, 5},
      {"locked past the budget", 0, old, 5},
  };
  for (const Case& c : cases) {
    WriteBytes(file, old);
    g_readLocked = true;
    g_pauses = 0;
    g_releaseAt = c.releaseAt;
    EXPECT_NO_THROW(WritePendingUpdateState(file, 0, "")) << c.name;
    g_readLocked = false;
    EXPECT_EQ(ReadBytes(file), c.expected) << c.name;
    EXPECT_EQ(g_pauses, c.pauses) << c.name;
  }
}

// A FAT volume's replacing rename deletes the target, then renames; a power loss between
// the two leaves the whole temporary file and no target. The save marks its temporary
// file whole (".whole.tmp") only once it is written and flushed, so the next run puts
// such a file back and resets it, where an unmarked leftover may be part-written and is
// only removed. The states are made by hand: no seam.
TEST(WritePendingUpdateState, AWholeLeftoverBecomesTheMissingFileAgain) {
  const ScratchFolder folder;
  const std::string file = folder / "BST_UpdateInfo.ini";
  const std::string kept = "[Main]\r\nOther=keep\r\nChannel=beta\r\n\r\n[UpdateState]\r\nPendingFlag=1\r\n\r\n";
  const std::string older = "[Main]\r\nOther=old\r\n\r\n";
  const std::string keptReset = "[Main]\r\nOther=keep\r\nChannel=beta\r\n\r\n[UpdateState]\r\nPendingFlag=0\r\n"
                                "PendingFN=\r\n\r\n";
  const std::string fresh = "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n";
  const std::string whole = file + ".1a2b-0-0.whole.tmp";
  const std::string olderWhole = file + ".1a2b-1-0.whole.tmp";
  const std::string partWritten = file + ".1a2b-0-0.tmp";
  struct Leftover {
    std::string path;
    std::string bytes;
    int ageSeconds;  // how long before the run it was last written
  };
  struct Case {
    const char* name;
    bool targetThere;
    std::vector<Leftover> leftovers;
    std::string expected;
  } const cases[] = {
      {"a whole leftover, no target", false, {{whole, kept, 0}}, keptReset},
      {"a part-written leftover, no target", false, {{partWritten, kept, 0}}, fresh},
      {"the newest of two whole leftovers", false, {{olderWhole, older, 60}, {whole, kept, 0}}, keptReset},
      {"a whole leftover beside its target", true, {{whole, older, 0}}, keptReset},
  };
  for (const Case& c : cases) {
    for (const std::string& name : FolderEntries(folder.Path())) RemoveTree(folder / name);
    if (c.targetThere) WriteBytes(file, kept);
    for (const Leftover& leftover : c.leftovers) {
      WriteBytes(leftover.path, leftover.bytes);
      const FileHandle handle(CreateFileA(leftover.path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                          0, nullptr));
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      ULARGE_INTEGER time = {{now.dwLowDateTime, now.dwHighDateTime}};
      time.QuadPart -= static_cast<ULONGLONG>(leftover.ageSeconds) * 10'000'000;
      const FILETIME written = {time.LowPart, time.HighPart};
      ASSERT_TRUE(SetFileTime(handle.get(), nullptr, nullptr, &written)) << c.name;
    }
    EXPECT_NO_THROW(WritePendingUpdateState(file, 0, "")) << c.name;
    EXPECT_EQ(ReadBytes(file), c.expected) << c.name;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
  }
  // A whole leftover that another process holds is that save's own, still under way:
  // neither put back nor removed.
  for (const std::string& name : FolderEntries(folder.Path())) RemoveTree(folder / name);
  WriteBytes(whole, kept);
  {
    const FileHandle holder(CreateFileA(whole.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_NO_THROW(WritePendingUpdateState(file, 0, ""));
  }
  EXPECT_EQ(ReadBytes(file), fresh);
  EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"BST_UpdateInfo.ini", "BST_UpdateInfo.ini.1a2b-0-0.whole.tmp"}));
}

namespace {

std::string g_deleteAtSave;
DWORD DeleteAtTheSavesFirstStep(filereplace::Step step) {
  if (step == filereplace::Step::Attributes && !g_deleteAtSave.empty()) {
    DeleteFileA(g_deleteAtSave.c_str());
    g_deleteAtSave.clear();
  }
  return ERROR_SUCCESS;
}

}  // namespace

// A whole leftover stays only where the read, too, found no file. Here the read found
// one and another program deleted it before the save: the leftover is stale, and is
// removed, so that no later run can bring it back over a file made since.
TEST(WritePendingUpdateState, AWholeLeftoverIsRemovedWhereTheReadFoundTheFile) {
  const ScratchFolder folder;
  const std::string file = folder / "BST_UpdateInfo.ini";
  WriteBytes(file, "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n");
  WriteBytes(file + ".1a2b-0-0.whole.tmp", "[Main]\r\nOther=stale\r\n\r\n");
  FileReplaceCalls calls = FileReplaceSeam().System();
  calls.Fault = DeleteAtTheSavesFirstStep;
  const ScopedSeamOverride<FileReplaceCalls> seam(FileReplaceSeam(), calls);
  g_deleteAtSave = file;
  EXPECT_NO_THROW(WritePendingUpdateState(file, 0, ""));
  EXPECT_EQ(ReadBytes(file), "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n");
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"BST_UpdateInfo.ini"});
}
