#pragma once
// Replacing a file's bytes. The rename route: the new bytes go to a temporary file in the
// same folder, which takes the target's attributes, creation time and security, is
// flushed, and then takes the target's place in one rename; on any failure the target
// keeps its old bytes and the temporary file is removed. The in-place route, taken where
// the rename would change what the file is (a link, a second name, encryption,
// compression, sparse ranges or named streams that a new file would not have), fail
// where a plain overwrite would not (no right to create files in the folder or to replace
// the target, an owner or other security that cannot be carried over, which on Windows is
// the owner for a standard user whenever another account owns the file, a full disk or
// quota, a name too long once suffixed), or stay refused as in use once the budget's
// pauses are spent, writes over the target as a plain overwrite does: a failure
// before the first write (no access; no room for a longer text, where the file system
// reserves room when a file is lengthened, which it does not for a sparse or compressed
// file) leaves the file as it was, but one part-way through the writing (an I/O error, a
// sparse or compressed file that finds no room) leaves new bytes over old ones.
//
// The file is shared: another program may write it between the moment its bytes were
// read and the save. Just before the new bytes replace or overwrite the target, the save
// checks that the target still holds exactly the bytes the new text was made from, and
// raises ETargetChanged, replacing nothing, when it does not. A target that others hold
// open for a moment (virus scanners, indexers, backups, the other program) is waited for
// within the caller's RetryBudget before the save gives up the rename.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "filereplace/RetryBudget.h"
#include "handles/KernelHandles.h"
#include "runtime/Exceptions.h"

class FileSecurity;

// What the target held when the text to be saved was made: its bytes, or no file at all.
struct TargetSnapshot {
  bool exists = false;
  std::string_view bytes;
};

// The target no longer holds the bytes of its snapshot: another program wrote, created
// or removed it. Nothing was replaced. To a caller that does not redo the save on the
// newer bytes it is what it means to the user, a file that could not be replaced: its
// class name and text are those of EFCreateError.
class ETargetChanged : public EFCreateError {
public:
  using EFCreateError::EFCreateError;
};

class SafeFileWriter {
public:
  // Checks that the target can be replaced, removes temporary files that earlier saves
  // of it left behind, and creates the temporary file (or opens the target in place).
  // Raises EFCreateError "Cannot create file <target>" when the target is a directory, is
  // read-only, cannot be opened for writing (no access, held open by another process),
  // or neither the temporary file nor the target can be written; ETargetChanged when the
  // in-place route finds the target changed since `original`. Pauses are taken from
  // `budget`, which must outlive the writer.
  SafeFileWriter(std::string targetPath, TargetSnapshot original, RetryBudget& budget);
  // Removes the temporary file unless Commit() succeeded; on the in-place route, a target
  // lengthened for the new bytes of which no piece was written whole gets its old length
  // back.
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // On the in-place route, makes the target as long as the new bytes, `newSize()`, before
  // the first of them is written, so that a file system that reserves the room and lacks
  // it fails here (EWriteError) with the file as it was. Asked only on that route, and
  // before the first Write; the rename route needs none, as its temporary file replaces
  // nothing until it is whole.
  template <class SizeOf>
  void ReserveInPlace(SizeOf newSize) {
    if (inPlace_) GrowInPlace(newSize());
  }

  // After Commit raised ETargetChanged on the rename route: empties the temporary file for
  // the bytes made on the target's newer `original`, and keeps what was learnt of the
  // target, so that the check follows the new load closely. False where the save must
  // begin again with a new writer (in place). Raises EWriteError.
  bool Restart(TargetSnapshot original);
  bool CanRestart() const { return temporary_ && !inPlace_ && !committed_; }

  // Raises EWriteError "Stream write error".
  void Write(const char* data, std::size_t size);
  // Flushes (EWriteError on failure), checks the target against its snapshot
  // (ETargetChanged) and renames over it (EFCreateError).
  void Commit();

private:
  [[noreturn]] void FailCreate() const;
  [[noreturn]] void FailChanged() const;
  bool CreateTemporary(DWORD attributes, const LARGE_INTEGER* creationTime, const FileSecurity* security);
  void RemoveTemporary();
  void OpenInPlace();
  void GrowInPlace(std::uint64_t size);
  void CopyTemporaryInPlace();
  void RemoveAbandonedTemporaries() const;
  DWORD ReplaceIfUnchanged();
  DWORD RenameOverTarget(FileHandle& check);

  std::string target_;
  TargetSnapshot original_;
  RetryBudget& budget_;
  std::wstring finalFolder_;
  std::string temporaryName_;
  FileHandle temporary_;  // while held, the route is the atomic one
  FileHandle inPlace_;
  std::int64_t lengthBeforeGrowing_ = -1;  // in place: the old length, once lengthened
  bool wroteInPlace_ = false;
  bool posixRenameRefused_ = false;
  bool committed_ = false;
};
