#pragma once
// The update-state file: where the updater records a downloaded update that waits to be
// applied (section "UpdateState", keys "PendingFlag" and "PendingFN").

#include <cstdint>
#include <string>

inline constexpr const char* kUpdateStateFileName = "BST_UpdateInfo.ini";

// "C:\ProgramData\Tallowmere\Updates\" if that folder exists, else the same folder on
// the drive the running program was started from if that exists, else empty. Never
// raises: an error while looking is dropped and the folder as far as it was made is
// returned (the one on C:, or on the program's drive once that was put in). Creates
// nothing.
std::string GetUpdatesFolder();

// The same, with the program's path and the directory test given: the executable's path
// and a plain test of the folder's attributes above.
struct UpdatesFolderProbes {
  std::string (*toolPath)();
  bool (*folderExists)(const std::string& folder);
};
std::string GetUpdatesFolder(const UpdatesFolderProbes& probes);

// Sets "PendingFlag" to `flag` and "PendingFN" to `pendingName` and saves the file.
// Does nothing for an empty `fileName`, or when the file exists but cannot be read at
// first (no access, or held by another program past the store's budget: a moment's hold
// is waited for). Another program's writes made meanwhile are kept
// (TMemIniFile::UpdateFile). A failure to save (EFCreateError, EWriteError) reaches the
// caller; a hold met at the save, or when the file is read again after another program's
// write, is such a failure (EFCreateError). The file then keeps its old bytes or the
// other program's, except after an error part-way through a save that had to write in
// place (TMemIniFile::UpdateFile says when).
void WritePendingUpdateState(const std::string& fileName, std::int32_t flag,
                             const std::string& pendingName);
