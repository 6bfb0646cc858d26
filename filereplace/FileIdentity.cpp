#include "filereplace/FileIdentity.h"

#include <cstring>
#include <vector>

#include "core/PathText.h"
#include "filereplace/FileReplaceTesting.h"
#include "handles/KernelHandles.h"

namespace {

// Kinds of file whose replacement by a new file changes more than the bytes.
constexpr DWORD kStorageAttributes =
    FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_REPARSE_POINT;

std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = filereplace::Seam()->finalPath(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);  // the size needed, its NUL included
  }
}

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Answers that mean the file system keeps no streams besides the file's data.
bool MeansNoStreams(DWORD error) {
  return error == ERROR_HANDLE_EOF || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_PARAMETER;
}

bool HasNamedStreams(HANDLE file) {
  // Room for the data stream and a few names; a list that does not fit has names.
  alignas(FILE_STREAM_INFO) unsigned char buffer[1024];
  if (!filereplace::Seam()->informationEx(file, FileStreamInfo, buffer, sizeof buffer))
    return !MeansNoStreams(GetLastError());
  static constexpr wchar_t kDataStream[] = L"::$DATA";
  for (std::size_t offset = 0;;) {
    if (offset + offsetof(FILE_STREAM_INFO, StreamName) > sizeof buffer) return true;
    FILE_STREAM_INFO entry;
    std::memcpy(&entry, buffer + offset, offsetof(FILE_STREAM_INFO, StreamName));
    const std::size_t nameAt = offset + offsetof(FILE_STREAM_INFO, StreamName);
    if (nameAt + entry.StreamNameLength > sizeof buffer) return true;
    std::wstring name(entry.StreamNameLength / sizeof(wchar_t), L'\0');
    std::memcpy(name.data(), buffer + nameAt, name.size() * sizeof(wchar_t));
    if (name != kDataStream) return true;
    if (entry.NextEntryOffset == 0) return false;
    offset += entry.NextEntryOffset;
  }
}

}  // namespace

std::wstring WidePath(const std::string& path) {
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 0, L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return wide;
}

std::wstring FinalFolderPathOf(const std::string& path) {
  const std::size_t nameStart = FileNameStart(path);
  const std::string folder = nameStart > 0 ? path.substr(0, nameStart) : std::string(".");
  const FileHandle handle(CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle ? FinalPathOf(handle.get()) : std::wstring();
}

bool IsOwnPlainFile(HANDLE file, const std::string& path, DWORD pathAttributes, const std::wstring& finalFolder) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!filereplace::Seam()->information(file, &information)) return false;
  if ((pathAttributes | information.dwFileAttributes) & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
    return false;
  if (information.nNumberOfLinks != 1) return false;
  // Wine shows a Unix symbolic link as the file it points to, and its final path is where
  // that file really is. On Windows a link is a reparse point and is caught above; there
  // the final path differs only where the name given is a short one (taken for a link:
  // written in place, which is always safe).
  if (finalFolder.empty()) return false;
  std::wstring expected = finalFolder;
  if (expected.back() != L'\\') expected += L'\\';
  expected += WidePath(path.substr(FileNameStart(path)));
  return SameNameIgnoringCase(FinalPathOf(file), expected);
}

bool HasStorageANewFileLoses(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!filereplace::Seam()->information(file, &information)) return true;
  return (information.dwFileAttributes & kStorageAttributes) || HasNamedStreams(file);
}
