#include "registry/RegIniFile.h"

#include <windows.h>

#include "core/IntText.h"
#include "core/RegistryText.h"
#include "runtime/Exceptions.h"

namespace {

RegKey OpenSubkey(HKEY key, const std::string& section) {
  HKEY subkey = nullptr;
  if (RegOpenKeyExA(key, section.c_str(), 0, KEY_ALL_ACCESS, &subkey) != ERROR_SUCCESS)
    return RegKey();
  return RegKey(subkey);
}

// The value's type and bytes, or false when it is missing or cannot be read.
bool QueryValue(HKEY key, const std::string& name, DWORD& type, std::string& data) {
  DWORD size = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return false;
  // The value may grow between the calls; ERROR_MORE_DATA leaves the buffer undefined,
  // so ask again with the new size.
  for (;;) {
    data.resize(size);
    DWORD filled = size;
    const LSTATUS status = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                            reinterpret_cast<BYTE*>(data.data()), &filled);
    if (status == ERROR_SUCCESS) {
      data.resize(filled < size ? filled : size);
      return true;
    }
    if (status != ERROR_MORE_DATA) return false;
    size = filled > size ? filled : size + 4096;
  }
}

}  // namespace

TRegIniFile::TRegIniFile(std::string_view keyName) {
  if (!keyName.empty() && keyName.front() == '\\') keyName.remove_prefix(1);
  const std::string name(keyName);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS)
    key_.reset(key);
}

std::string TRegIniFile::ReadString(std::string_view section, std::string_view ident,
                                    std::string_view defaultValue) const {
  if (!key_) return std::string(defaultValue);
  const RegKey subkey = OpenSubkey(key_.get(), std::string(section));
  if (!subkey) return std::string(defaultValue);
  const std::string name(ident);
  DWORD type = REG_NONE;
  std::string data;
  if (!QueryValue(subkey.get(), name, type, data)) return std::string(defaultValue);
  std::optional<std::string> text = DecodeRegistryText(type, data);
  if (!text) Raise<ERegistryException>("Invalid data type for '" + name + "'");
  return std::move(*text);
}

std::int32_t TRegIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                      std::int32_t defaultValue) const {
  return StrToIntDef(ReadString(section, ident, std::string_view()), defaultValue);
}

void TRegIniFile::WriteString(std::string_view section, std::string_view ident,
                              std::string_view value) {
  if (!key_) return;
  const std::string sectionName(section);
  HKEY subkey = nullptr;
  if (RegCreateKeyExA(key_.get(), sectionName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &subkey, nullptr) != ERROR_SUCCESS)
    Raise<ERegistryException>("Failed to create key " + sectionName);
  const RegKey owner(subkey);
  const std::string name(ident);
  const std::string data(value);  // with its terminating NUL
  if (data.size() >= MAXDWORD ||
      RegSetValueExA(subkey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() + 1)) != ERROR_SUCCESS)
    Raise<ERegistryException>("Failed to set data for '" + name + "'");
}

void TRegIniFile::WriteInteger(std::string_view section, std::string_view ident,
                               std::int32_t value) {
  WriteString(section, ident, IntToStr(value));
}
