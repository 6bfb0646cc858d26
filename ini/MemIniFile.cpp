#include "ini/MemIniFile.h"

#include <windows.h>

#include <new>
#include <stdexcept>

#include "handles/KernelHandles.h"
#include "filereplace/SafeSave.h"
#include "runtime/Exceptions.h"

namespace {

[[noreturn]] void FailOpen(const std::string& fileName) {
  Raise<EFOpenError>("Cannot open file " + fileName);
}

std::string ReadWholeFile(const std::string& fileName) {
  const DWORD attributes = GetFileAttributesA(fileName.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::string();
  // Denying others write access: a file that another process holds open for writing
  // is refused rather than read half-changed.
  FileHandle file(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::string();
    FailOpen(fileName);
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) FailOpen(fileName);
  if (static_cast<unsigned long long>(size.QuadPart) >= 0x80000000ull) FailOpen(fileName);
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    FailOpen(fileName);
  }
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &read,
                  nullptr))
      FailOpen(fileName);
    if (read == 0) break;  // the file shrank while we read it
    filled += read;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

const CaseFold& AnsiCaseFold() {
  static const CaseFold fold = [] {
    CaseFold f{};
    char bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
    CharUpperBuffA(bytes + 1, 255);  // the NUL byte stays itself
    for (int i = 0; i < 256; ++i) f.upper[i] = static_cast<unsigned char>(bytes[i]);
    return f;
  }();
  return fold;
}

TMemIniFile::TMemIniFile(std::string fileName) : fileName_(std::move(fileName)), doc_(AnsiCaseFold()) {
  doc_.Load(ReadWholeFile(fileName_));
}

void TMemIniFile::UpdateFile() const {
  SafeFileWriter writer(fileName_);
  writer.ReserveInPlace([this] { return doc_.SavedSize(); });
  doc_.Save([&writer](const char* data, std::size_t size) { writer.Write(data, size); });
  writer.Commit();
}

const ModuleEntry kIniFilesModule = {"IniFiles", nullptr, nullptr};
