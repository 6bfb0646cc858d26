#pragma once
// Folder paths that are kept only when the folder exists (part of the system paths
// module). None of these raises for a missing folder: the answer is then "".

#include <string>

// base and sub joined (core/PathText.h, JoinFolderPath) if that folder exists, else "".
// An empty base gives "" without looking at the disk.
std::string JoinExistingDir(const std::string& base, const std::string& sub);

// candidate with one trailing backslash removed, if it names an existing folder; "C:\"
// is tested and returned as "C:".
std::string ExistingDir(const std::string& candidate);

// ExistingDir(candidate), or fallback as it is (neither tested nor trimmed) when that
// is empty.
std::string ExistingDirOr(const std::string& fallback, const std::string& candidate);
