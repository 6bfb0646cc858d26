#include "filereplace/FileSecurity.h"

#include "filereplace/FileReplaceTesting.h"
#include "filereplace/SaveSteps.h"
#include "handles/KernelHandles.h"

namespace {

constexpr SECURITY_INFORMATION kRequired =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

}  // namespace

bool FileSecurity::ReadParts(HANDLE file, SECURITY_INFORMATION parts) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  owner_ = group_ = nullptr;
  dacl_ = sacl_ = nullptr;
  if (FileReplaceSeam()->GetSecurityInfo(file, SE_FILE_OBJECT, parts, &owner_, &group_, &dacl_, &sacl_, &descriptor) !=
      ERROR_SUCCESS)
    return false;
  descriptor_.reset(descriptor);
  parts_ = parts;
  // No label and no audit entries: nothing of that kind to carry over.
  if (!sacl_) parts_ &= ~static_cast<SECURITY_INFORMATION>(SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return false;
  // Inherited entries are inherited again from the same folder; a protected list stays so.
  parts_ |= control & SE_DACL_PROTECTED ? PROTECTED_DACL_SECURITY_INFORMATION
                                        : UNPROTECTED_DACL_SECURITY_INFORMATION;
  if (parts_ & SACL_SECURITY_INFORMATION)
    parts_ |= control & SE_SACL_PROTECTED ? PROTECTED_SACL_SECURITY_INFORMATION
                                          : UNPROTECTED_SACL_SECURITY_INFORMATION;
  return true;
}

bool FileSecurity::Read(const std::string& path, HANDLE file) {
  // The audit entries need a handle of their own, which only a process holding the
  // security privilege gets.
  const FileHandle audit(filereplace::steps::OpenExisting(path, READ_CONTROL | ACCESS_SYSTEM_SECURITY,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
  if (audit && ReadParts(audit.get(), kRequired | SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION))
    return true;
  return ReadParts(file, kRequired | LABEL_SECURITY_INFORMATION) || ReadParts(file, kRequired);
}

bool FileSecurity::ReadFrom(HANDLE file) { return ReadParts(file, kRequired); }

bool FileSecurity::Grants(HANDLE token, DWORD access) const {
  if (!descriptor_) return false;
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  MapGenericMask(&access, &mapping);
  // Room for the privileges a check may name (none for these rights).
  alignas(PRIVILEGE_SET) char privileges[sizeof(PRIVILEGE_SET) + 4 * sizeof(LUID_AND_ATTRIBUTES)];
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL status = FALSE;
  return AccessCheck(descriptor_.get(), token, access, &mapping, reinterpret_cast<PRIVILEGE_SET*>(privileges),
                     &privilegesSize, &granted, &status) &&
         status && (granted & access) == access;
}

DWORD FileSecurity::AccessToWrite() const {
  return WRITE_DAC | WRITE_OWNER | (parts_ & SACL_SECURITY_INFORMATION ? ACCESS_SYSTEM_SECURITY : 0);
}

bool FileSecurity::WriteTo(HANDLE file) const {
  return FileReplaceSeam()->SetSecurityInfo(file, SE_FILE_OBJECT, parts_, owner_, group_, dacl_, sacl_) == ERROR_SUCCESS;
}
