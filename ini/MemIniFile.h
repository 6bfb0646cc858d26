#pragma once
// TMemIniFile: an INI file read whole into memory, changed there, and written back only
// by UpdateFile(). The text rules are those of IniText.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "ini/IniText.h"
#include "runtime/ModuleRunner.h"

// Name comparison as the system's ANSI code page upper-cases.
const CaseFold& AnsiCaseFold();

class TMemIniFile {
public:
  // Reads the file. A file that does not exist, or a directory of that name, reads as
  // empty. Raises EFOpenError "Cannot open file <name>" when the file exists but cannot
  // be read (no access, or held open for writing by another process).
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
  void WriteString(std::string_view section, std::string_view key, std::string_view value) {
    doc_.WriteString(section, key, value);
  }
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    doc_.WriteInteger(section, key, value);
  }

  // Replaces the file with the saved text, in one step (see SafeSave.h): readers see
  // either the old bytes or the new ones. Raises EFCreateError "Cannot create file
  // <name>" when the file cannot be written, EWriteError "Stream write error" when
  // writing fails; the file then keeps its old bytes.
  void UpdateFile() const;

private:
  std::string fileName_;
  IniDocument doc_;
};

// The INI file classes start and stop nothing; the entry keeps their place in the order.
extern const ModuleEntry kIniFilesModule;
