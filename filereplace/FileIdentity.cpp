#include "filereplace/FileIdentity.h"

#include <cstring>
#include <vector>

#include "core/PathText.h"
#include "filereplace/FileReplaceTesting.h"
#include "filereplace/SaveSteps.h"
#include "handles/KernelHandles.h"

namespace {

// Kinds of file whose replacement by a new file changes more than the bytes.
constexpr DWORD kStorageAttributes =
    FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_REPARSE_POINT;

std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = FileReplaceSeam()->GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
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

// The names of the file's streams, each followed by a NUL; empty on a file system that
// keeps none. False when they cannot be listed.
bool ReadStreamNames(HANDLE file, std::wstring& names) {
  names.clear();
  // Room for the data stream and a few names; a list that does not fit counts as unknown.
  alignas(FILE_STREAM_INFO) unsigned char buffer[1024];
  if (!FileReplaceSeam()->GetFileInformationByHandleEx(file, FileStreamInfo, buffer, sizeof buffer))
    return MeansNoStreams(GetLastError());
  for (std::size_t offset = 0;;) {
    if (offset + offsetof(FILE_STREAM_INFO, StreamName) > sizeof buffer) return false;
    FILE_STREAM_INFO entry;
    std::memcpy(&entry, buffer + offset, offsetof(FILE_STREAM_INFO, StreamName));
    const std::size_t nameAt = offset + offsetof(FILE_STREAM_INFO, StreamName);
    if (nameAt + entry.StreamNameLength > sizeof buffer) return false;
    names.append(reinterpret_cast<const wchar_t*>(buffer + nameAt), entry.StreamNameLength / sizeof(wchar_t));
    names.push_back(L'\0');
    if (entry.NextEntryOffset == 0) return true;
    offset += entry.NextEntryOffset;
  }
}

// The security that the temporary file takes, as bytes to compare.
bool ReadSecurityBytes(HANDLE file, std::string& bytes) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  const auto read = [&](SECURITY_INFORMATION parts) {
    return FileReplaceSeam()->GetSecurityInfo(file, SE_FILE_OBJECT, parts, nullptr, nullptr, nullptr, nullptr,
                                                &descriptor) == ERROR_SUCCESS;
  };
  // The label, where this process may read it, as FileSecurity::Read takes it.
  if (!read(kParts | LABEL_SECURITY_INFORMATION) && !read(kParts)) return false;
  // GetSecurityInfo gives one self-relative block.
  bytes.assign(static_cast<const char*>(descriptor), GetSecurityDescriptorLength(descriptor));
  LocalFree(descriptor);
  return true;
}

// The list of a file whose only stream is its data.
const std::wstring kDataStreamOnly(L"::$DATA\0", 8);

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
  const FileHandle handle(filereplace::steps::OpenExisting(
      folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_FLAG_BACKUP_SEMANTICS));
  return handle ? FinalPathOf(handle.get()) : std::wstring();
}

bool IsOwnPlainFile(HANDLE file, const std::string& path, DWORD pathAttributes, const std::wstring& finalFolder) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!FileReplaceSeam()->GetFileInformationByHandle(file, &information)) return false;
  if ((pathAttributes | information.dwFileAttributes) & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
    return false;
  if (information.nNumberOfLinks != 1) return false;
  // Wine shows a Unix symbolic link as the file it points to, and its final path is where
  // that file really is. On Windows a link is a reparse point and is caught above. There
  // the final path differs only where the name given is a short one: taken for a link,
  // and written in place, which is always safe.
  if (finalFolder.empty()) return false;
  std::wstring expected = finalFolder;
  if (expected.back() != L'\\') expected += L'\\';
  expected += WidePath(path.substr(FileNameStart(path)));
  return SameNameIgnoringCase(FinalPathOf(file), expected);
}

bool HasStorageANewFileWouldLose(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  std::wstring streams;
  if (!FileReplaceSeam()->GetFileInformationByHandle(file, &information) || !ReadStreamNames(file, streams))
    return true;
  return (information.dwFileAttributes & kStorageAttributes) || !(streams.empty() || streams == kDataStreamOnly);
}

bool ReadIdentity(HANDLE file, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!FileReplaceSeam()->GetFileInformationByHandle(file, &information)) return false;
  identity.attributes = information.dwFileAttributes;
  identity.links = information.nNumberOfLinks;
  return ReadStreamNames(file, identity.streams) && ReadSecurityBytes(file, identity.security);
}
