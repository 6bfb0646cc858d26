#include "ini/SafeSave.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "ini/FileSecurity.h"
#include "runtime/Exceptions.h"

namespace {

std::atomic<SafeFileWriter::FaultHook> g_faultHook{nullptr};
std::atomic<SafeFileWriter::RouteHook> g_routeHook{nullptr};

void Tell(SafeFileWriter::Route route) {
  if (const auto hook = g_routeHook.load()) hook(route);
}

// Runs `call` unless the fault hook fails `step`: the Win32 error, or ERROR_SUCCESS.
template <class Call>
DWORD Attempt(SafeFileWriter::Step step, Call call) {
  const auto hook = g_faultHook.load();
  if (const DWORD injected = hook ? hook(step) : ERROR_SUCCESS) return injected;
  return call() ? ERROR_SUCCESS : GetLastError();
}

// Virus scanners, indexers and backup tools hold files for milliseconds: a sharing
// violation is tried again a few times, over half a second in all.
template <class Call>
DWORD AttemptWhileShared(SafeFileWriter::Step step, Call call) {
  static constexpr DWORD kPausesMs[] = {20, 40, 80, 160, 200};
  DWORD error = Attempt(step, call);
  for (const DWORD pause : kPausesMs) {
    if (error != ERROR_SHARING_VIOLATION) break;
    Sleep(pause);
    error = Attempt(step, call);
  }
  return error;
}

[[noreturn]] void FailWrite() { Raise<EWriteError>("Stream write error"); }

void WriteAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (Attempt(SafeFileWriter::Step::Write,
                [&] { return WriteFile(file, data, piece, &written, nullptr) && written == piece; }))
      FailWrite();
    data += piece;
    size -= piece;
  }
}

void Flush(HANDLE file) {
  if (Attempt(SafeFileWriter::Step::Flush, [&] { return FlushFileBuffers(file); })) FailWrite();
}

// "<target>.<pid>-<n>-<n>.tmp": new for every save of every process.
std::string TemporaryNameFor(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%lx-%x-%x.tmp", GetCurrentProcessId(), counter++, attempt);
  return target + suffix;
}

// True for the names TemporaryNameFor gives `targetName`, compared as Windows compares
// names; the folder search also matches short names, so it cannot decide alone.
bool IsTemporaryNameOf(std::string_view name, std::string_view targetName) {
  if (name.size() <= targetName.size() || _strnicmp(name.data(), targetName.data(), targetName.size()) != 0)
    return false;
  name.remove_prefix(targetName.size());
  for (const char separator : {'.', '-', '-'}) {
    if (name.empty() || name.front() != separator) return false;
    name.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < name.size() && std::isxdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    if (digits == 0) return false;
    name.remove_prefix(digits);
  }
  return name.size() == 4 && _strnicmp(name.data(), ".tmp", 4) == 0;
}

// The attributes a plain overwrite keeps and a new file can be given.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;

// Renames the file open as `file` over `target`. The handle stays open until then, so
// that no one takes the temporary file for abandoned while it is in use.
bool RenameOver(HANDLE file, const std::string& target) {
  const int length = MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + length * sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = (length - 1) * sizeof(WCHAR);
  MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, info->FileName, length);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

}  // namespace

void SafeFileWriter::SetFaultHookForTesting(FaultHook hook) { g_faultHook = hook; }
void SafeFileWriter::SetRouteHookForTesting(RouteHook hook) { g_routeHook = hook; }

void SafeFileWriter::FailCreate() const { Raise<EFCreateError>("Cannot create file " + target_); }

SafeFileWriter::SafeFileWriter(std::string targetPath) : target_(std::move(targetPath)) {
  // Find out first whether the target could be written at all, so that the error and
  // its text are the ones a plain overwrite would give, before any bytes are written.
  const DWORD attributes = GetFileAttributesA(target_.c_str());
  FileSecurity security;
  bool securityKnown = true;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) FailCreate();
    // Fails with a sharing violation while another process holds the file open without
    // letting others write, and with access denied when we may not write it.
    FileHandle probe;
    if (AttemptWhileShared(Step::Probe, [&] {
          probe.reset(CreateFileA(target_.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
          return static_cast<bool>(probe);
        }))
      FailCreate();
    securityKnown = security.Read(target_, probe.get());
  }
  RemoveAbandonedTemporaries();
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!securityKnown ||
      !CreateTemporary(exists && (attributes & kKeptAttributes) ? attributes & kKeptAttributes
                                                                 : FILE_ATTRIBUTE_NORMAL,
                       exists ? &security : nullptr))
    OpenInPlace();
}

bool SafeFileWriter::CreateTemporary(DWORD attributes, const FileSecurity* security) {
  // Read back only when the rename is refused; delete access to rename through the
  // handle; held unshared, so that no one else opens it while it is ours.
  const DWORD access = GENERIC_READ | GENERIC_WRITE | DELETE | (security ? security->AccessToWrite() : 0);
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 16 && error == ERROR_FILE_EXISTS; ++attempt) {
    temporaryName_ = TemporaryNameFor(target_, attempt);
    error = Attempt(Step::CreateTemporary, [&] {
      temporary_.reset(CreateFileA(temporaryName_.c_str(), access, 0, nullptr, CREATE_NEW, attributes, nullptr));
      return static_cast<bool>(temporary_);
    });
  }
  if (error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD) return false;
  if (error != ERROR_SUCCESS) FailCreate();
  if (security && !security->WriteTo(temporary_.get())) {
    RemoveTemporary();
    return false;
  }
  return true;
}

void SafeFileWriter::RemoveTemporary() {
  if (!temporary_) return;
  temporary_.reset();
  DeleteFileA(temporaryName_.c_str());
}

// The original's way, kept for where the atomic route cannot go: created or truncated,
// held exclusively while written.
void SafeFileWriter::OpenInPlace() {
  Tell(Route::InPlace);
  if (AttemptWhileShared(Step::OpenInPlace, [&] {
        inPlace_.reset(CreateFileA(target_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
        return static_cast<bool>(inPlace_);
      }) ||
      !SetEndOfFile(inPlace_.get()))
    FailCreate();
}

// A file that can be opened for deletion with no sharing is held by no one: a save that
// was killed left it.
void SafeFileWriter::RemoveAbandonedTemporaries() const {
  const std::size_t slash = target_.find_last_of("\\/:");
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string targetName = target_.substr(folder.size());
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA((target_ + ".*.tmp").c_str(), &found));
  if (!search) return;
  do {
    if (!IsTemporaryNameOf(found.cFileName, targetName)) continue;
    // Deleted as the handle closes, at the end of this statement.
    FileHandle(CreateFileA((folder + found.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  } while (FindNextFileA(search.get(), &found));
}

SafeFileWriter::~SafeFileWriter() {
  if (!committed_) RemoveTemporary();
}

void SafeFileWriter::Write(const char* data, std::size_t size) {
  WriteAll(temporary_ ? temporary_.get() : inPlace_.get(), data, size);
}

void SafeFileWriter::Commit() {
  if (!temporary_) {
    Flush(inPlace_.get());
    inPlace_.reset();
    committed_ = true;
    return;
  }
  Flush(temporary_.get());
  // A rename within one folder: atomic, unlike ReplaceFileA under Wine, which moves the
  // target away first.
  const DWORD error = AttemptWhileShared(Step::Replace, [&] { return RenameOver(temporary_.get(), target_); });
  if (error == ERROR_SUCCESS) {
    temporary_.reset();
    committed_ = true;
    Tell(Route::Atomic);
    return;
  }
  // Refused for want of the right to replace the target, or because another program
  // holds it: written in place, where a holder makes the open fail as it always did.
  if (error != ERROR_ACCESS_DENIED) FailCreate();
  CopyTemporaryInPlace();
}

void SafeFileWriter::CopyTemporaryInPlace() {
  OpenInPlace();
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(temporary_.get(), start, nullptr, FILE_BEGIN)) FailWrite();
  std::vector<char> buffer(1 << 20);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(temporary_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) FailWrite();
    if (read == 0) break;
    WriteAll(inPlace_.get(), buffer.data(), read);
  }
  Flush(inPlace_.get());
  inPlace_.reset();
  RemoveTemporary();
  committed_ = true;
}
