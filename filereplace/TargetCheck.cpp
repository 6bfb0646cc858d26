// What the save asks of the target before it replaces it: may this process replace it,
// and does it still hold the bytes the new text was made from.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/PathText.h"
#include "filereplace/FileReplaceTesting.h"
#include "filereplace/FileSecurity.h"
#include "filereplace/SaveSteps.h"

namespace filereplace::steps {

// Compares the length first, so a file of another size is settled without reading. Locked means
// that another handle's byte-range lock stopped a read; any other failure counts as Differs.
Comparison CompareBytes(HANDLE file, std::string_view expected) {
  LARGE_INTEGER size = {};
  const LARGE_INTEGER start = {};
  if (!GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) != expected.size() ||
      !SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
    return Comparison::Differs;
  // At most 1 MiB at a time: 2.5 MiB of expected bytes take at least three reads. Empty expected
  // bytes skip the loop, so an empty file is Same.
  std::vector<char> buffer(std::min<std::size_t>(expected.size(), 1 << 20));
  while (!expected.empty()) {
    DWORD read = 0;
    if (!FileReplaceSeam()->ReadFile(file, buffer.data(), static_cast<DWORD>(std::min(buffer.size(), expected.size())), &read,
                          nullptr))
      return GetLastError() == ERROR_LOCK_VIOLATION ? Comparison::Locked : Comparison::Differs;
    // Zero bytes here mean the file shrank after the size check; without this test the loop would
    // not end. A short read is fine, as only what arrived is compared and dropped.
    if (read == 0 || std::memcmp(buffer.data(), expected.data(), read) != 0) return Comparison::Differs;
    expected.remove_prefix(read);
  }
  return Comparison::Same;
}

// Needs write access to the file and the right to remove it, from DELETE on the file or
// FILE_DELETE_CHILD on its folder.
bool MayReplace(const std::string& target, const FileSecurity& security) {
  KernelHandle process;
  KernelHandle identity;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &token)) return false;
  // Owned before DuplicateToken overwrites token.
  process.reset(token);
  // AccessCheck takes an impersonation token; identification is the least level it takes.
  if (!DuplicateToken(process.get(), SecurityIdentification, &token)) return false;
  identity.reset(token);
  if (!security.Grants(identity.get(), FILE_GENERIC_WRITE)) return SetLastError(ERROR_ACCESS_DENIED), false;
  if (security.Grants(identity.get(), DELETE)) return true;
  const std::string folder = target.substr(0, FileNameStart(target));
  // Opening a directory takes FILE_FLAG_BACKUP_SEMANTICS.
  const FileHandle look(OpenExisting(folder.empty() ? "." : folder, READ_CONTROL,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     FILE_FLAG_BACKUP_SEMANTICS));
  FileSecurity folderSecurity;
  if (look && folderSecurity.ReadFrom(look.get()) && folderSecurity.Grants(identity.get(), FILE_DELETE_CHILD))
    return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

}  // namespace filereplace::steps
