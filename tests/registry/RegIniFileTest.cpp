/*
 * Checks how TRegIniFile opens, reads and writes, by comparing its results with registry data
 * stored or dumped directly. Tests prepare raw values or volatile keys first, then open the object
 * on one product key and name a subkey in each call. Failure takes two forms: an unsuitable value
 * type or a subkey that cannot be created raises ERegistryException, while an object whose own key
 * could not be opened returns defaults and drops writes.
 */
#include <gtest/gtest.h>

#include <optional>

#include "registry/RegIniFile.h"
#include "runtime/Exceptions.h"
#include "tests/support/ScratchRegistry.h"

namespace {

// kKey and kKeyPath name the same key: the class is given the leading backslash, the support
// helpers take the path without it.
const char* const kKey = "\\Software\\Tallowmere\\Brambleset";
const char* const kKeyPath = "Software\\Tallowmere\\Brambleset";
const char* const kDataPath = "Software\\Tallowmere\\Brambleset\\Data";

// What a read gave: the text, or the message of the error it raised.
struct ReadResult {
  // An empty string is a successful read; nullopt means the read raised.
  std::optional<std::string> text;
  std::string error;
};

template <class Read>
ReadResult Capture(Read read) {
  try {
    return {read(), ""};
  } catch (const ERegistryException& e) {
    return {std::nullopt, e.Message()};
  }
}

class RegIniFileTest : public ::testing::Test {
protected:
  ScratchUserKey scratch_;
};

}  // namespace

TEST_F(RegIniFileTest, ReadsEveryValueTypeAndShapeByTheRules) {
  using namespace std::string_literals;
  const std::string big(1 << 20, 'p');
  const std::string invalid = "Invalid data type for 'V'";
  struct Case {
    const char* name;
    DWORD type;
    // The s suffix keeps embedded NULs, where a plain literal would end at the first. "12\0" and
    // "34\0" are separate literals because \034 inside one would be a single octal escape.
    std::string data;
    std::optional<std::string> text;  // nullopt: the read raises `invalid`
    // Text that is not a number gives the default, so " 5" reads as 77, while "$1F" is
    // hexadecimal: 1 * 16 + 15 = 31. Empty data reads as "" even under REG_BINARY, where two bytes
    // raise.
    std::int32_t integer;             // ReadInteger with default 77, when text has one
  } const cases[] = {
      {"REG_SZ", REG_SZ, "D:\\Prog\0"s, "D:\\Prog", 77},
      {"empty REG_SZ", REG_SZ, "\0"s, "", 77},
      {"REG_SZ of no bytes", REG_SZ, "", "", 77},
      {"REG_SZ without NUL", REG_SZ, "D:\\Prog", "D:\\Prog", 77},
      {"REG_SZ with inner NUL", REG_SZ, "12\0" "34\0"s, "12", 12},
      {"REG_SZ hexadecimal", REG_SZ, "0x10\0"s, "0x10", 16},
      {"REG_SZ negative", REG_SZ, "-5\0"s, "-5", -5},
      {"REG_SZ blank before digits", REG_SZ, " 5\0"s, " 5", 77},
      {"REG_EXPAND_SZ kept unexpanded", REG_EXPAND_SZ, "%SystemRoot%\\x\0"s, "%SystemRoot%\\x", 77},
      {"REG_EXPAND_SZ number", REG_EXPAND_SZ, "$1F\0"s, "$1F", 31},
      {"REG_DWORD", REG_DWORD, "\x10\0\0\0"s, std::nullopt, 0},
      {"REG_QWORD", REG_QWORD, "\x10\0\0\0\0\0\0\0"s, std::nullopt, 0},
      {"REG_BINARY", REG_BINARY, "\x01\x02"s, std::nullopt, 0},
      {"REG_MULTI_SZ", REG_MULTI_SZ, "a\0b\0\0"s, std::nullopt, 0},
      {"empty REG_BINARY", REG_BINARY, "", "", 77},
      {"1 MiB REG_SZ", REG_SZ, big + '\0', big, 77},
  };
  for (const Case& c : cases) {
    SetStoredValue(kDataPath, "V", c.type, c.data);
    TRegIniFile registry(kKey);
    const ReadResult text = Capture([&] { return registry.ReadString("Data", "V", "default"); });
    const ReadResult integer =
        Capture([&] { return std::to_string(registry.ReadInteger("Data", "V", 77)); });
    // In raising rows both sides are nullopt, so this also proves that the read did not return.
    EXPECT_EQ(text.text, c.text) << c.name;
    if (c.text) {
      EXPECT_EQ(integer.text, std::to_string(c.integer)) << c.name;
    } else {
      EXPECT_EQ(text.error, invalid) << c.name;
      EXPECT_EQ(integer.error, invalid) << c.name;
    }
  }
}

TEST_F(RegIniFileTest, MissingSubkeyOrValueGivesTheDefault) {
  TRegIniFile registry(kKey);
  EXPECT_EQ(registry.ReadString("Paths", "PfDir", "D:\\Def"), "D:\\Def");
  EXPECT_EQ(registry.ReadInteger("Data", "PID", 3), 3);
  // Creates Data without PID, so the reads below meet a missing value, where those above met a
  // missing subkey.
  SetStoredText(kDataPath, "Other", "1");
  EXPECT_EQ(registry.ReadString("Data", "PID", "x"), "x");
  EXPECT_EQ(registry.ReadInteger("Data", "PID", -1), -1);
  // Reading creates nothing.
  EXPECT_FALSE(KeyExists(std::string(kKeyPath) + "\\Paths"));
}

TEST_F(RegIniFileTest, OpeningCreatesTheKeyAndItsParents) {
  { TRegIniFile registry(kKey); }
  EXPECT_EQ(DumpKey("Software\\Tallowmere"),
            (std::vector<std::string>{"", "Brambleset"}));
}

TEST_F(RegIniFileTest, WritesStoreTextInNewSubkeys) {
  TRegIniFile registry(kKey);
  registry.WriteString("Paths", "PfDir", "D:\\Prog\\");
  registry.WriteInteger("Data", "PID", -42);
  registry.WriteString("Paths", "Empty", "");
  registry.WriteString("Paths", "PfDir", "E:\\Again");  // replaces
  // Entries read subkey|value|type|data, relative to the dumped key; type 1 is REG_SZ, so the
  // integer is stored as decimal text.
  EXPECT_EQ(DumpKey(kKeyPath), (std::vector<std::string>{
                                   "",
                                   "Data",
                                   "Data|PID|1|-42",
                                   "Paths",
                                   "Paths|Empty|1|",
                                   "Paths|PfDir|1|E:\\Again",
                               }));
  // Stored with the terminating NUL, as every reader expects.
  EXPECT_EQ(GetStoredValue(kDataPath, "PID"), (StoredValue{REG_SZ, std::string("-42\0", 4)}));
}

TEST_F(RegIniFileTest, SubkeyThatCannotBeCreatedFailsTheWrite) {
  // A volatile key cannot hold a lasting subkey.
  CreateVolatileKey(kKeyPath);
  TRegIniFile registry(kKey);
  // The key itself opens, so the error must come from the write; with no open key the write would
  // be dropped silently.
  ASSERT_TRUE(registry.IsOpen());
  try {
    registry.WriteString("Paths", "PfDir", "D:\\Prog");
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to create key Paths");
  }
}

TEST_F(RegIniFileTest, KeyThatCannotBeHadReadsNothingAndWritesNothing) {
  // The product key cannot be created below a volatile parent. Values directly under
  // HKEY_CURRENT_USER must not stand in for it.
  CreateVolatileKey("Software\\Tallowmere");
  // These differ from the defaults: a read falling through to the root would give 9 instead of 3,
  // and a write there would change the dump.
  SetStoredText("Data", "PID", "9");
  SetStoredText("Paths", "PfDir", "C:\\");
  const std::vector<std::string> before = DumpKey("");

  TRegIniFile registry(kKey);
  EXPECT_FALSE(registry.IsOpen());
  EXPECT_EQ(registry.ReadInteger("Data", "PID", 3), 3);
  EXPECT_EQ(registry.ReadString("Paths", "PfDir", "dflt"), "dflt");
  registry.WriteString("Paths", "PfDir", "D:\\Prog");
  registry.WriteInteger("Data", "PID", 5);
  EXPECT_EQ(DumpKey(""), before);
}
