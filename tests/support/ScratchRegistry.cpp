#include "tests/support/ScratchRegistry.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "handles/KernelHandles.h"

namespace {

const char* const kScratchParent = "Software\\ResetPendingUpdateTests";

RegKey Create(HKEY parent, const std::string& key, DWORD options = REG_OPTION_NON_VOLATILE) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(parent, key.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("cannot create test key " + key);
  return RegKey(handle);
}

RegKey Open(const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return RegKey();
  return RegKey(handle);
}

std::string Scratch() {
  static std::atomic<unsigned> counter{0};
  return std::string(kScratchParent) + "\\" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(counter++);
}

void Dump(HKEY key, const std::string& path, std::vector<std::string>& lines) {
  lines.push_back(path);
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD nameLength = sizeof name;
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      break;
    std::string data(size, '\0');
    nameLength = sizeof name;
    RegEnumValueA(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                  &size);
    data.resize(std::min<std::size_t>(size, data.size()));
    if (type == REG_SZ && !data.empty() && data.back() == '\0') data.pop_back();
    lines.push_back(path + "|" + name + "|" + std::to_string(type) + "|" + data);
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    const RegKey owner(sub);
    Dump(sub, path.empty() ? name : path + "\\" + name, lines);
  }
}

}  // namespace

ScratchUserKey::ScratchUserKey() : name_(Scratch()) {
  const RegKey scratch = Create(HKEY_CURRENT_USER, name_);
  if (RegOverridePredefKey(HKEY_CURRENT_USER, scratch.get()) != ERROR_SUCCESS)
    throw std::runtime_error("RegOverridePredefKey failed");
}

ScratchUserKey::~ScratchUserKey() {
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegDeleteTreeA(HKEY_CURRENT_USER, name_.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, kScratchParent);  // only when no other test uses it
}

void PrintTo(const StoredValue& value, std::ostream* out) {
  *out << "type " << value.type << ", " << value.data.size() << " bytes \"" << value.data.substr(0, 80)
       << "\"";
}

void SetStoredValue(const std::string& key, const std::string& name, DWORD type,
                    const std::string& data) {
  const RegKey handle = Create(HKEY_CURRENT_USER, key);
  if (RegSetValueExA(handle.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                     static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
    throw std::runtime_error("cannot set test value " + name);
}

void SetStoredText(const std::string& key, const std::string& name, const std::string& text) {
  SetStoredValue(key, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
}

std::optional<StoredValue> GetStoredValue(const std::string& key, const std::string& name) {
  const RegKey handle = Open(key);
  if (!handle) return std::nullopt;
  StoredValue value;
  DWORD size = 0;
  if (RegQueryValueExA(handle.get(), name.c_str(), nullptr, &value.type, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  value.data.resize(size);
  RegQueryValueExA(handle.get(), name.c_str(), nullptr, &value.type,
                   reinterpret_cast<BYTE*>(value.data.data()), &size);
  value.data.resize(size);
  return value;
}

void CreateVolatileKey(const std::string& key) { Create(HKEY_CURRENT_USER, key, REG_OPTION_VOLATILE); }

bool KeyExists(const std::string& key) { return static_cast<bool>(Open(key)); }

void DeleteKeyTree(const std::string& key) { RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str()); }

std::vector<std::string> DumpKey(const std::string& key) {
  std::vector<std::string> lines;
  const RegKey handle = Open(key);
  if (handle) Dump(handle.get(), "", lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}
