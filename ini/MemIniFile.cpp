#include "ini/MemIniFile.h"

#include <windows.h>

#include <new>
#include <optional>
#include <stdexcept>

#include "core/IntText.h"
#include "filereplace/SafeSave.h"
#include "handles/KernelHandles.h"
#include "ini/MemIniFileTesting.h"
#include "runtime/Exceptions.h"

namespace ini {
namespace {

const Calls kSystemCalls = {CreateFileA, ReadFile};
constinit TestSeam<Calls> g_seam(kSystemCalls);

}  // namespace

TestSeam<Calls>& Seam() { return g_seam; }

}  // namespace ini

namespace {

[[noreturn]] void FailOpen(const std::string& fileName) {
  Raise<EFOpenError>("Cannot open file " + fileName);
}

struct FileContent {
  bool exists = false;
  std::string bytes;
  FileStamp stamp;
};

std::uint64_t Joined(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

FileStamp StampOf(const std::string& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data)) return {};
  return {true, Joined(data.nFileSizeHigh, data.nFileSizeLow),
          Joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

// One read of the whole file: its content, or the error that stopped it.
DWORD ReadOnce(const std::string& fileName, FileContent& content) {
  // Sharing everything, so that the read refuses no other program its write: a file
  // that changes while it is read is caught by the save's check before it replaces
  // anything. Only a holder that lets no one read gives a sharing violation here.
  const FileHandle file(ini::Seam()->createFile(fileName.c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file.get(), &information)) return ERROR_READ_FAULT;
  const std::uint64_t size = Joined(information.nFileSizeHigh, information.nFileSizeLow);
  if (size >= 0x80000000ull) return ERROR_FILE_TOO_LARGE;
  content = {true, {},
             {true, size, Joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime)}};
  std::string& bytes = content.bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // What is there: never more than the buffer holds, though the file may have grown, and
  // up to where it ends, though it may have shrunk. Either way the bytes differ from the
  // file's, and the save's check sees it.
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    DWORD read = 0;
    if (!ini::Seam()->readFile(file.get(), bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &read,
                               nullptr))
      return ERROR_READ_FAULT;
    if (read == 0) break;
    filled += read;
  }
  bytes.resize(filled);
  // A file that another program holds open for writing is not taken as read: it may be
  // half-written. Asked through a handle that does not share writing, let go at once, so
  // that it refuses that program's open only for that instant.
  const FileHandle noWriter(ini::Seam()->createFile(fileName.c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!noWriter && GetLastError() == ERROR_SHARING_VIOLATION) return ERROR_SHARING_VIOLATION;
  return ERROR_SUCCESS;
}

FileContent ReadWholeFile(const std::string& fileName, RetryBudget& budget) {
  const DWORD attributes = GetFileAttributesA(fileName.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  // A program that holds the file without letting others read it, or open for writing,
  // is saving it, which takes a moment: waited for within the budget.
  FileContent content;
  DWORD error = ReadOnce(fileName, content);
  while (error == ERROR_SHARING_VIOLATION && budget.Pause()) error = ReadOnce(fileName, content);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
  if (error != ERROR_SUCCESS) FailOpen(fileName);
  return content;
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

TMemIniFile::TMemIniFile(std::string fileName) : fileName_(std::move(fileName)), doc_(AnsiCaseFold()) { Load(); }

void TMemIniFile::Load() {
  FileContent content = ReadWholeFile(fileName_, budget_);
  exists_ = content.exists;
  stamp_ = content.stamp;
  doc_.Load(std::move(content.bytes));
  for (const Write& write : writes_) doc_.WriteString(write.section, write.key, write.value);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  doc_.WriteString(section, key, value);
  writes_.push_back({std::string(section), std::string(key), std::string(value)});
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void TMemIniFile::UpdateFile() {
  std::optional<SafeFileWriter> writer;
  for (;;) {
    const TargetSnapshot loaded{exists_, doc_.LoadedBytes()};
    try {
      // A save made again after another program's write reuses the temporary file and
      // what was learnt of the target: the sooner the check follows the load, the less
      // likely another write falls between them.
      if (!writer || !writer->Restart(loaded)) {
        writer.reset();
        writer.emplace(fileName_, loaded, budget_);
        // Making the writer takes a few milliseconds under Wine, where it learns what the
        // target is. A file whose size or time tell that another program wrote it
        // meanwhile is read again now, rather than found changed at the check.
        if (writer->CanRestart() && StampOf(fileName_) != stamp_) {
          ReadAgain();
          writer->Restart({exists_, doc_.LoadedBytes()});
        }
      }
      writer->ReserveInPlace([this] { return doc_.SavedSize(); });
      doc_.Save([&writer](const char* data, std::size_t size) { writer->Write(data, size); });
      writer->Commit();
      return;
    } catch (const ETargetChanged&) {
      // Another program wrote the file since it was read: its bytes are read again and
      // this store's writes made on them, while the budget lasts.
      if (!budget_.Redo()) throw;
    }
    ReadAgain();
  }
}

void TMemIniFile::ReadAgain() {
  try {
    Load();
  } catch (const EFOpenError&) {
    Raise<EFCreateError>("Cannot create file " + fileName_);
  }
}

const ModuleEntry kIniFilesModule = {"IniFiles", nullptr, nullptr};
