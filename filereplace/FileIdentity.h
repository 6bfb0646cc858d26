#pragma once
// What a file is beyond its bytes, as far as replacing it by a new file under its name is
// concerned: a rename puts a new file in place of one name, so every other name of the
// old file (a hard link), the file behind a link, and whatever the file system keeps on
// the file itself (encryption, compression, sparse ranges, named streams) would be left
// behind or lost. Such a file can only be written in place to stay what it was.

#include <windows.h>

#include <string>

// `path` in the process's ANSI code page, as a UTF-16 string for the wide calls.
std::wstring WidePath(const std::string& path);

// The final path of the folder that holds `path` (GetFinalPathNameByHandle), against
// which the names found there are checked; empty when the system cannot tell it.
std::wstring FinalFolderPathOf(const std::string& path);

// True when `file`, opened through `path` (a name in the folder whose final path is
// `finalFolder`), is that name's own plain file: not a link or other reparse point, with
// no other hard link, and reached under the same name, not through a link the system does
// not show as one. `pathAttributes` are the name's own attributes as the folder lists
// them. False when any of it cannot be told.
bool IsOwnPlainFile(HANDLE file, const std::string& path, DWORD pathAttributes, const std::wstring& finalFolder);

// True when a new file in `file`'s place would not keep what `file` has besides its
// bytes: encryption, compression, sparse ranges, named streams. True when the streams
// cannot be listed for a reason other than a file system that has none.
bool HasStorageANewFileWouldLose(HANDLE file);

// What a save learns of the target and carries over to the new file, or takes its route
// from. Read again through the check's handle: another program may have changed it.
struct FileIdentity {
  DWORD attributes = 0;
  DWORD links = 0;
  std::wstring streams;   // the streams' names
  std::string security;   // owner, group, DACL and label, self-relative
  bool operator==(const FileIdentity&) const = default;
};
// Reads `file`'s identity through a handle with READ_CONTROL and FILE_READ_ATTRIBUTES.
bool ReadIdentity(HANDLE file, FileIdentity& identity);
