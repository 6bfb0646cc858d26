#pragma once
// TMemIniFile: an INI file read whole into memory, changed there, and written back only
// by UpdateFile(). The text rules are those of IniText.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filereplace/RetryBudget.h"
#include "ini/IniText.h"
#include "runtime/ModuleRunner.h"

// Name comparison as the system's ANSI code page upper-cases.
const CaseFold& AnsiCaseFold();

// A file's size and last write time, as far as they tell that it changed.
struct FileStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::uint64_t lastWrite = 0;
  bool operator==(const FileStamp&) const = default;
};

class TMemIniFile {
public:
  // Reads the file. A file that does not exist, or a directory of that name, reads as
  // empty. A file that another program holds for a moment, open for writing or without
  // letting others read it, is waited for within the store's one budget of pauses
  // (filereplace/RetryBudget.h), here and at every read again in UpdateFile. Raises
  // EFOpenError "Cannot open file <name>" when the file exists but cannot be read (no
  // access, 2 GiB or larger, or still held once the budget is spent).
  explicit TMemIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const {
    return doc_.ReadString(section, key, defaultValue);
  }
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t defaultValue) const {
    return doc_.ReadInteger(section, key, defaultValue);
  }
  // The store keeps what was written to it since the load, so that a save can make the
  // same changes again on bytes that another program wrote meanwhile.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  // Replaces the file with the saved text (filereplace/SafeSave.h). The file is shared:
  // when another program wrote it since it was read, the save reads it again, makes this
  // store's writes on the newer text and saves that, so that the other program's writes
  // are kept; all within the store's one budget. Raises EFCreateError "Cannot create file
  // <name>" when the file cannot be written, or still changes under the save once the
  // budget is spent (it then holds what the other program wrote), EWriteError "Stream
  // write error" when writing fails. Where the save can rename a new file over the old
  // one, readers see either the old bytes or the new ones and a failed save leaves the
  // old bytes. Where it writes in place (filereplace/SafeSave.h says which files), a
  // failure before the first write leaves the old bytes too, but an I/O error part-way
  // through the writing leaves new bytes over old ones.
  void UpdateFile();

private:
  struct Write {
    std::string section;
    std::string key;
    std::string value;
  };
  void Load();
  void ReadAgain();

  std::string fileName_;
  IniDocument doc_;
  bool exists_ = false;  // whether the file was there when it was read
  FileStamp stamp_;       // and its size and last write time then
  std::vector<Write> writes_;
  RetryBudget budget_;
};

// The INI file classes start and stop nothing; the entry keeps their place in the order.
extern const ModuleEntry kIniFilesModule;
