// Whether this process may replace the target, learnt from the security already read:
// no handle on the file that takes part in sharing.

#include <string>

#include "core/PathText.h"
#include "filereplace/FileSecurity.h"
#include "filereplace/SaveSteps.h"

namespace filereplace::steps {

bool MayReplace(const std::string& target, const FileSecurity& security) {
  KernelHandle process;
  KernelHandle identity;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &token)) return false;
  process.reset(token);
  // AccessCheck takes an impersonation token; identification is the least level it takes.
  if (!DuplicateToken(process.get(), SecurityIdentification, &token)) return false;
  identity.reset(token);
  if (!security.Grants(identity.get(), FILE_GENERIC_WRITE)) return SetLastError(ERROR_ACCESS_DENIED), false;
  if (security.Grants(identity.get(), DELETE)) return true;
  const std::string folder = target.substr(0, FileNameStart(target));
  const FileHandle look(CreateFileA(folder.empty() ? "." : folder.c_str(), READ_CONTROL,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  FileSecurity folderSecurity;
  if (look && folderSecurity.ReadFrom(look.get()) && folderSecurity.Grants(identity.get(), FILE_DELETE_CHILD))
    return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

}  // namespace filereplace::steps
