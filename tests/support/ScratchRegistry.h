#pragma once
// Registry tests never touch the real user's key: for its lifetime a ScratchUserKey
// redirects this process's HKEY_CURRENT_USER (RegOverridePredefKey) to a fresh key of
// its own, and deletes that key afterwards.

#include <windows.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

class ScratchUserKey {
public:
  ScratchUserKey();
  ~ScratchUserKey();
  ScratchUserKey(const ScratchUserKey&) = delete;
  ScratchUserKey& operator=(const ScratchUserKey&) = delete;

private:
  std::string name_;  // below the real HKEY_CURRENT_USER
};

struct StoredValue {
  DWORD type = REG_NONE;
  std::string data;
  bool operator==(const StoredValue&) const = default;
};
void PrintTo(const StoredValue& value, std::ostream* out);

// Raw access below HKEY_CURRENT_USER (the scratch key while one lives), bypassing the
// code under test. `key` is a path such as "Software\Tallowmere\Brambleset\Paths".
void SetStoredValue(const std::string& key, const std::string& name, DWORD type,
                    const std::string& data);
void SetStoredText(const std::string& key, const std::string& name, const std::string& text);
std::optional<StoredValue> GetStoredValue(const std::string& key, const std::string& name);
// A key that lives only until the system restarts; no lasting key can be created below it.
void CreateVolatileKey(const std::string& key);
bool KeyExists(const std::string& key);
void DeleteKeyTree(const std::string& key);

// Every key and value below `key`, one line each, sorted: "<subkey>" for a key and
// "<subkey>|<name>|<type>|<data>" for a value; shows in a test failure what was written.
std::vector<std::string> DumpKey(const std::string& key);
