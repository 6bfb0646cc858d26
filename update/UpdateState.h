#pragma once
// The update-state file: where the updater records a downloaded update that waits to be
// applied (section "UpdateState", keys "PendingFlag" and "PendingFN").

#include <cstdint>
#include <string>

#include "runtime/ModuleRunner.h"

inline constexpr const char* kUpdateStateFileName = "BST_UpdateInfo.ini";

// "C:\ProgramData\Tallowmere\Updates\" if that folder exists, else the same folder on
// the drive the running program was started from if that exists, else empty. Never
// raises: an error while looking is dropped and the folder as far as it was made is
// returned (the one on C:, or on the program's drive once that was put in). Creates
// nothing.
std::string GetUpdatesFolder();

// Test seam: where GetUpdatesFolder learns the tool's own path and whether a folder
// exists (nullptr: the executable's path and the plain directory test).
void SetUpdatesFolderProbesForTesting(std::string (*toolPath)(), bool (*folderExists)(const std::string&));

// Sets "PendingFlag" to `flag` and "PendingFN" to `pendingName` and saves the file.
// Does nothing for an empty name, or when the file exists but cannot be read. A failure
// to save (EFCreateError, EWriteError) reaches the caller; the file then keeps its old
// bytes, except after an I/O error part-way through a save that had to write in place
// (TMemIniFile::UpdateFile says when).
void WritePendingUpdateState(const std::string& fileName, std::int32_t flag,
                             const std::string& pendingName);

extern const ModuleEntry kUpdateStateModule;
