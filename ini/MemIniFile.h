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

  // Replaces the file with the saved text (filereplace/SafeSave.h). Raises EFCreateError
  // "Cannot create file <name>" when the file cannot be written, EWriteError "Stream write
  // error" when writing fails. Where the save can rename a new file over the old one,
  // readers see either the old bytes or the new ones and a failed save leaves the old
  // bytes. Where it writes in place (a linked file, one whose owner or security this
  // process cannot give a new file, a folder it may not add files to), a failure before
  // the first write leaves the old bytes too, but an I/O error part-way through the
  // writing leaves new bytes over old ones.
  void UpdateFile() const;

private:
  std::string fileName_;
  IniDocument doc_;
};

// The INI file classes start and stop nothing; the entry keeps their place in the order.
extern const ModuleEntry kIniFilesModule;
