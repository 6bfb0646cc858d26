#pragma once
// Replacing a file's bytes. The rename route: the new bytes go to a temporary file in the
// same folder, which takes the target's attributes, creation time and security, is
// flushed, and then takes the target's place in one rename; on any failure the target
// keeps its old bytes and the temporary file is removed. The in-place route, taken where
// the rename would change what the file is (a link, a second name, encryption,
// compression, sparse ranges or named streams that a new file would not have) or fail
// where a plain overwrite would not (no right to create files in the folder or to replace
// the target, an owner or other security that cannot be carried over, a full disk, a name
// too long once suffixed), writes over the target as a plain overwrite does: a failure
// before the first write (no access, a disk without room for a longer text) leaves the
// file as it was, but one part-way through the writing (an I/O error) leaves new bytes
// over old ones. A target that others hold open for a moment (virus scanners, indexers,
// backups) is waited for, within half a second for the whole save, before the save gives
// up the rename.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "handles/KernelHandles.h"

class FileSecurity;

class SafeFileWriter {
public:
  // Checks that the target can be replaced, removes temporary files that earlier saves
  // of it left behind, and creates the temporary file (or opens the target in place).
  // Raises EFCreateError "Cannot create file <target>" when the target is a directory, is
  // read-only, cannot be opened for writing (no access, held open by another process),
  // or neither the temporary file nor the target can be written.
  explicit SafeFileWriter(std::string targetPath);
  // Removes the temporary file unless Commit() succeeded.
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // On the in-place route, makes the target as long as the new bytes, `newSize()`, before
  // the first of them is written, so that a disk without room for a longer text fails
  // here (EWriteError) with the file as it was. Asked only on that route, and before the
  // first Write; the rename route needs none, as its temporary file replaces nothing until
  // it is whole.
  template <class SizeOf>
  void ReserveInPlace(SizeOf newSize) {
    if (inPlace_) GrowInPlace(newSize());
  }

  // Raises EWriteError "Stream write error".
  void Write(const char* data, std::size_t size);
  // Flushes (EWriteError on failure) and renames over the target (EFCreateError).
  void Commit();

  // Where tests make one step fail with a Win32 error of their choice (ERROR_SUCCESS: the
  // step runs), to show what each failure leads to. PosixRename is the rename that
  // replaces a target others hold open (Windows 10 1709 and later); Replace is each whole
  // attempt at the rename, that one and the classic rename it falls back to.
  // Grow is the in-place route's lengthening of the target before its first write.
  enum class Step { Attributes, Probe, CreateTemporary, Write, Flush, Replace, PosixRename, OpenInPlace, Grow };
  static constexpr int kStepCount = 9;
  // WriteFile, replaceable by tests (a short write that reports success); nullptr restores
  // the system's.
  static void SetWriteCallForTesting(decltype(&WriteFile) write);
  // SetFileInformationByHandle as it gives the temporary file the target's creation time,
  // replaceable by tests (Wine keeps no creation time it is given); nullptr restores it.
  static void SetBasicInfoCallForTesting(decltype(&SetFileInformationByHandle) call);
  using FaultHook = DWORD (*)(Step step);
  static void SetFaultHookForTesting(FaultHook hook);

  // Which way the bytes reached the target, told to tests: Atomic once the rename is
  // done, InPlace when the target is opened to be written in place.
  enum class Route { Atomic, InPlace };
  using RouteHook = void (*)(Route route);
  static void SetRouteHookForTesting(RouteHook hook);

private:
  // The pauses between attempts of steps that others' handles refuse for a moment; one
  // budget for the whole save.
  class RetryBudget {
  public:
    bool Pause();

  private:
    unsigned next_ = 0;
  };

  [[noreturn]] void FailCreate() const;
  bool CreateTemporary(DWORD attributes, const LARGE_INTEGER* creationTime, const FileSecurity* security);
  void RemoveTemporary();
  void OpenInPlace();
  void GrowInPlace(std::uint64_t size);
  void CopyTemporaryInPlace();
  void RemoveAbandonedTemporaries() const;
  DWORD RenameOverTarget();

  std::string target_;
  std::wstring finalFolder_;
  std::string temporaryName_;
  FileHandle temporary_;  // while held, the route is the atomic one
  FileHandle inPlace_;
  RetryBudget budget_;
  bool posixRenameRefused_ = false;
  bool committed_ = false;
};
