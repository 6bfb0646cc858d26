#pragma once
// What a file is beyond its bytes. A rename puts a new file in place of one name. What the
// old file has besides would be left behind or lost:
// - its other names (hard links), or the file behind a link;
// - what the file system keeps on the file itself: encryption, compression, sparse
//   ranges, named streams.
// Such a file can only be written in place to stay what it was.

#include <windows.h>

#include <string>

// `path` in the process's ANSI code page, as a UTF-16 string for the wide calls.
std::wstring WidePath(const std::string& path);

// The final path of the folder that holds `path` (GetFinalPathNameByHandle), against
// which the names found there are checked; empty when the system cannot tell it.
std::wstring FinalFolderPathOf(const std::string& path);

// True when `file`, opened through `path`, is that name's own plain file:
// - not a link or other reparse point;
// - with no other hard link;
// - reached under the same name in `finalFolder`, not through a link the system does not
//   show as one.
// `pathAttributes` are the name's own attributes as the folder lists them. False when any
// of it cannot be told.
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
