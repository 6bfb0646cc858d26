#pragma once
// The security of one file put on another, so that a file that takes an old one's place
// by rename is protected as the old one was. It is the owner, group and DACL, and the
// SACL and integrity label where this process may read them.

#include <windows.h>
#include <aclapi.h>

#include <memory>
#include <string>

class FileSecurity {
public:
  // Reads the security of the file `path`, open as `file` with READ_CONTROL. False when
  // its owner, group or DACL cannot be read.
  bool Read(const std::string& path, HANDLE file);
  // Reads the owner, group and DACL of the file or folder open as `file` with READ_CONTROL.
  bool ReadFrom(HANDLE file);
  // True when what was read grants all of `access` to `token` (an impersonation or
  // identification token), as the system would grant it on an open: AccessCheck against
  // the file's generic mapping.
  bool Grants(HANDLE token, DWORD access) const;
  // What the handle of the receiving file must be allowed to do, beyond writing it.
  DWORD AccessToWrite() const;
  // Puts what Read found on `file`; false when the system refuses any part of it.
  bool WriteTo(HANDLE file) const;

private:
  bool ReadParts(HANDLE file, SECURITY_INFORMATION parts);

  struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
  };
  std::unique_ptr<void, LocalFreeDeleter> descriptor_;
  SECURITY_INFORMATION parts_ = 0;
  PSID owner_ = nullptr;
  PSID group_ = nullptr;
  PACL dacl_ = nullptr;
  PACL sacl_ = nullptr;  // audit entries and the label, or the label alone
};
