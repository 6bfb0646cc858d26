#include "filereplace/SaveSteps.h"

#include <cstring>
#include <vector>

#include "filereplace/FileIdentity.h"
#include "filereplace/FileReplaceTesting.h"
#include "runtime/Exceptions.h"

namespace filereplace::steps {

DWORD InjectedFault(Step step) { return FileReplaceSeam()->Fault(step); }

void ReportRoute(Route route) { FileReplaceSeam()->RouteTaken(route); }

void FailWrite() { Raise<EWriteError>("Stream write error"); }

void WriteAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (Attempt(Step::Write, [&] { return FileReplaceSeam()->WriteFile(file, data, piece, &written, nullptr); }) ||
        written != piece)
      FailWrite();
    data += piece;
    size -= piece;
  }
}

void Flush(HANDLE file) {
  if (Attempt(Step::Flush, [&] { return FlushFileBuffers(file); })) FailWrite();
}

HANDLE OpenExisting(const std::string& path, DWORD access, DWORD share, DWORD flags) {
  return FileReplaceSeam()->CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

bool RenameThrough(HANDLE file, const std::string& path, bool posix, DWORD flags) {
  const std::wstring name = WidePath(path);
  if (name.empty()) return false;
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  // FileRenameInfoEx reads a DWORD of flags where FileRenameInfo reads its BOOLEAN.
  std::memcpy(info, &flags, sizeof flags);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  // FILE_INFO_BY_HANDLE_CLASS's FileRenameInfoEx, of Windows 10 1709.
  const auto infoClass = posix ? static_cast<FILE_INFO_BY_HANDLE_CLASS>(22) : FileRenameInfo;
  return FileReplaceSeam()->SetFileInformationByHandle(file, infoClass, info, static_cast<DWORD>(buffer.size()));
}

void DeleteThrough(FileHandle& file) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  FileReplaceSeam()->SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
  file.reset();
}

}  // namespace filereplace::steps
