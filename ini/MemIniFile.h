#pragma once
// TMemIniFile: an INI file read whole into memory, changed there, and written back only
// by UpdateFile(). The text rules are those of IniText.h; the file's read and replace
// are those of filereplace/SharedFile.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filereplace/SharedFile.h"
#include "ini/IniText.h"

// Name comparison as the system's ANSI code page upper-cases.
const CaseFold& AnsiCaseFold();

class TMemIniFile {
public:
  // Reads the file (ReadSharedFile). A missing file reads as empty. Raises EFOpenError.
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
  // The store keeps its writes, so that a save can make them again on newer bytes.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  // Saves the store's writes into the file (ReplaceSharedFile), made again on another
  // program's newer bytes where it wrote meanwhile. Raises EFCreateError or EWriteError.
  void UpdateFile();

private:
  struct Write {
    std::string section;
    std::string key;
    std::string value;
  };
  void Load(const FileContent& content);

  std::string fileName_;
  IniDocument doc_;
  FileContent loaded_;  // the read the document holds, its bytes in the document
  std::vector<Write> writes_;
  RetryBudget budget_;
};
