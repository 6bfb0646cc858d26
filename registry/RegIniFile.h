#pragma once
// A registry key under HKEY_CURRENT_USER used like an INI file: a section is a subkey of
// the key, an INI key is a value in that subkey. Every access asks for full access.
//
// Reading gives text as core/RegistryText.h decodes it:
// - a missing subkey, a subkey that cannot be opened with full access, or a missing value
//   gives the default;
// - a value of a non-text type that holds data raises ERegistryException "Invalid data
//   type for '<value>'".
// Integers are read as text and parsed as core/IntText.h says. A REG_DWORD is not an
// integer here: it raises. Writing creates the subkey ("Failed to create key <section>").
// It stores REG_SZ, integers as decimal text ("Failed to set data for '<value>'").
//
// When the key itself can be neither opened nor created, every value reads as missing
// and every write is skipped; nothing ever falls back to HKEY_CURRENT_USER itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "handles/KernelHandles.h"

class TRegIniFile {
public:
  // Opens HKEY_CURRENT_USER\<keyName>, creating it and any missing parent. A leading
  // backslash ("\Software\...") is taken as relative to HKEY_CURRENT_USER. Never raises
  // for a key that cannot be had: see IsOpen().
  explicit TRegIniFile(std::string_view keyName);

  bool IsOpen() const { return static_cast<bool>(key_); }

  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view defaultValue) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view ident,
                           std::int32_t defaultValue) const;
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value);

private:
  RegKey key_;
};
