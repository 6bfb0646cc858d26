#pragma once
// File chores of Windows-side tests, done through the Win32 API so that they see the
// prefix's drives as the tool does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string ReadBytes(const std::string& path);  // empty when missing
void WriteBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
void MakeFolders(const std::string& path);  // with every missing parent
void RemoveTree(const std::string& path);   // file or folder, read-only ones too
std::vector<std::string> FolderEntries(const std::string& folder);  // names, sorted

// The same bytes for the same seed; without NULs, each NUL becomes 0x01.
std::string RandomBytes(std::size_t size, std::uint32_t seed, bool withNuls);
