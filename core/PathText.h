#pragma once
// Path-string steps of the installation paths, on plain text: nothing here touches the
// disk. Paths are 8-bit strings with '\' as separator; a drive's colon also ends a
// folder part ("D:name" lies in "D:").

#include <cstddef>
#include <string>
#include <string_view>

// What ends a path's folder part, the one set for every cut of a path into folder and
// name: '\', and '/' which Windows reads as '\', and a drive's ':'.
inline constexpr std::string_view kPathSeparators = "\\/:";

// Where a path's name begins: just after its last separator, or 0 when it has none.
// "C:\Data\a.ini" -> 8, "D:a.ini" -> 2, "a.ini" -> 0.
std::size_t FileNameStart(std::string_view path);

// Removes one trailing backslash, if there is one: "C:\Data\\" -> "C:\Data\".
std::string ExcludeTrailingBackslash(std::string_view path);

// Adds a backslash unless the path already ends in one; "" becomes "\".
std::string IncludeTrailingBackslash(std::string_view path);

// Everything up to and including the last separator; "" when there is none.
std::string ExtractFilePath(std::string_view path);

// Joins a folder and a sub-path with exactly one backslash between them and removes
// one trailing backslash from the result: ("C:\Data\", "\Fonts") and ("C:\Data",
// "Fonts") both give "C:\Data\Fonts"; an empty sub gives the base, ("C:\", "") gives
// "C:". An empty base gives "" whatever the sub.
std::string JoinFolderPath(std::string_view base, std::string_view sub);

// Where the override file "DefaultPaths.ini" of a tool lies: in the folder above the
// tool's own folder, or in the drive's root for a tool in a root:
// "D:\Apps\Tool\x.exe" -> "D:\Apps\DefaultPaths.ini", "D:\x.exe" -> "D:\DefaultPaths.ini".
// "" for an empty tool path (rather than "\DefaultPaths.ini", the root of whichever
// drive is current).
std::string OverrideFileNameFor(std::string_view toolPath);

// "<drive letter>:\ProgramData" on the drive of the given Program Files folder, or ""
// when that folder is unknown (empty).
std::string ProgramDataFolderFor(std::string_view programFilesFolder);
