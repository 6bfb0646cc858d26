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
// Does nothing for an empty `fileName`, or when the first read fails (EFOpenError:
// filereplace/SharedFile.h). A failed save raises EFCreateError or EWriteError.
void WritePendingUpdateState(const std::string& fileName, std::int32_t flag,
                             const std::string& pendingName);
