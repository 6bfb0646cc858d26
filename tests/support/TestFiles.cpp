/*
 * Thin wrappers over the Win32 file calls that share no state. WriteBytes throws when the file
 * does not hold every byte afterwards, while the others report no error: a failed read, listing or
 * deletion just gives less or leaves things as they were. RemoveTree lists a folder through
 * FolderEntries and calls itself for each name.
 */
#include "tests/support/TestFiles.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "handles/KernelHandles.h"

std::string ReadBytes(const std::string& path) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!file) return std::string();
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  // A failed open must not reach WriteFile. Comparing with the uncut size also catches a size that
  // the cast to DWORD shortened.
  if (!file || !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size())
    throw std::runtime_error("cannot write " + path);
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void MakeFolders(const std::string& path) {
  // The search starts past the root: "C:\a\b" makes "C:\a", then the whole path once no backslash
  // is left. A folder that exists already just fails to be created.
  for (std::size_t cut = path.find('\\', 3); ; cut = path.find('\\', cut + 1)) {
    CreateDirectoryA(path.substr(0, cut).c_str(), nullptr);
    if (cut == std::string::npos) break;
  }
}

void RemoveTree(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A read-only attribute would make the deletion fail.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileA(path.c_str());
    return;
  }
  for (const std::string& name : FolderEntries(path)) RemoveTree(path + "\\" + name);
  RemoveDirectoryA(path.c_str());
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!search) return names;
  do {
    const std::string name = found.cFileName;
    // With these two names RemoveTree would recurse into the folder itself and its parent.
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search.get(), &found));
  std::sort(names.begin(), names.end());
  return names;
}

std::string RandomBytes(std::size_t size, std::uint32_t seed, bool withNuls) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random() & 0xFF);
    if (!withNuls && c == '\0') c = '\x01';
  }
  return bytes;
}
