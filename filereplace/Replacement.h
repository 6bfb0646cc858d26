#pragma once
// One replacement of a file's bytes: what it learnt of the target, the route it takes
// and its temporary file. For this room's own sources; callers use SharedFile.h, and
// docs/SAVING.md states what each route promises.

#include <windows.h>

#include <cstdint>
#include <string>

#include "filereplace/FileIdentity.h"
#include "filereplace/SharedFile.h"
#include "handles/KernelHandles.h"

class FileSecurity;

// Raised when the target no longer holds the bytes the text was made from: another
// program wrote, created or removed it. Nothing was replaced. `relearn` when what the
// file is changed too (its links, attributes, streams or security).
struct TargetChanged {
  bool relearn = false;
};

class Replacement {
public:
  // Learns what the target is, removes the leftovers of earlier saves, and creates the
  // temporary file or opens the target in place. `original` must stay valid until the
  // next Restart. Raises EFCreateError where a plain overwrite would fail too, and
  // TargetChanged when the in-place route finds the target changed.
  Replacement(std::string target, const FileContent& original, RetryBudget& budget);
  // Removes the temporary file unless the rename took it. In place, a target lengthened
  // for a text of which no piece was written gets its old length back.
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // On the rename route, empties the temporary file for a text made on `original`, and
  // answers true. False in place, where the save must begin again.
  bool Restart(const FileContent& original);
  bool CanRestart() const { return temporary_ && !inPlace_ && !committed_; }

  // Writes the whole text: in place, after making the target as long as the text.
  void Write(const NewText& text);
  // Flushes, checks the target and replaces it. Raises TargetChanged, EFCreateError or
  // EWriteError.
  void Commit();

private:
  [[noreturn]] void FailCreate() const;
  [[noreturn]] static void FailChanged(bool relearn = false);
  bool CreateTemporary(DWORD attributes, const LARGE_INTEGER* creationTime, const FileSecurity* security);
  void RemoveTemporary();
  bool MarkTemporaryWhole(bool whole);
  void OpenInPlace();
  void GrowInPlace(std::uint64_t size);
  void CopyTemporaryInPlace();
  DWORD ReplaceIfUnchanged();
  DWORD RenameOverTarget(FileHandle& check);
  bool OpenDeleteProbe(FileHandle& probe) const;
  bool NameStillMeans(HANDLE file) const;

  std::string target_;
  const FileContent* original_;
  RetryBudget& budget_;
  std::wstring finalFolder_;
  FileIdentity identity_;
  std::string temporaryName_;
  FileHandle temporary_;  // while held, the route is the rename
  FileHandle inPlace_;
  std::int64_t lengthBeforeGrowing_ = -1;  // in place: the old length, once lengthened
  bool wroteInPlace_ = false;
  bool classicRename_ = false;  // the system or file system refuses the POSIX rename's replace
  bool markedWhole_ = false;
  bool committed_ = false;
};

// The leftovers of earlier saves of `target` (Leftovers.cpp).
namespace filereplace::leftovers {
// "<target>.<pid>-<n>-<n>.tmp": new for every save of every process.
std::string PartWrittenName(const std::string& target, unsigned attempt);
// The name that marks the temporary file `partWritten` whole.
std::string WholeName(const std::string& partWritten);
// Removes the leftovers that no process holds. Where the read found no target and there
// is still none, a whole one stays: it may be the only copy of the file.
void RemoveAbandoned(const std::string& target, const std::wstring& finalFolder, bool readFoundTarget);
// Where `target` is missing: the newest whole leftover becomes the file again.
void RecoverMissingTarget(const std::string& target);
}  // namespace filereplace::leftovers
