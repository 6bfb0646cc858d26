#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "handles/KernelHandles.h"
#include "paths/SysPathsResolver.h"
#include "paths/hgSysPaths.h"
#include "tests/support/ProductGround.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrefix.h"

namespace {


std::string Describe(const TSystemPaths& p) {
  return "PfDir=" + p.PfDir + "\nPdDir=" + p.PdDir + "\nFFDir=" + p.FFDir + "\nVCDir=" + p.VCDir +
         "\nAdDir=" + p.AdDir + "\nDocDir=" + p.DocDir + "\nPID=" + std::to_string(p.PID) +
         "\nUpdateVersion=" + p.UpdateVersion + "\n";
}

// The tool at <scratch>\Apps\Tool\ResetPendingUpdate.exe, its override file at
// <scratch>\Apps\DefaultPaths.ini, the shell's folders inside the scratch folder and
// HKEY_CURRENT_USER redirected to a scratch key.
class SysPathsTest : public ::testing::Test {
protected:
  void SetUp() override { RequireTestPrefix(); }  // drive E: is test ground only there

  TSystemPaths Resolve() {
    TSystemPaths paths;
    ResolveSystemPaths(paths, {toolPath_, [this](int csidl) -> std::string {
                                 if (csidl == kCsidlProgramFiles) return programFiles_;
                                 if (csidl == kCsidlPersonal) return documents_;
                                 return "";
                               }});
    return paths;
  }

  void WriteOverrides(const std::string& text) { scratch_.MakeFile("Apps\\DefaultPaths.ini", text); }

  // Everything the derived defaults look for, below `programFiles_`.
  void InstallProduct() {
    scratch_.MakeFolder("Program Files\\Tallowmere\\Brambleset\\Fonts");
    scratch_.MakeFolder("Program Files\\Tallowmere\\Brambleset\\Resources\\VClips");
    scratch_.MakeFolder("Documents\\Harrowgleam Files");
  }

  std::string Installed(const std::string& sub) const {
    return programFiles_ + "\\Tallowmere\\Brambleset" + sub;
  }

  ScratchUserKey userKey_;
  ScratchFolder scratch_;
  std::string programFiles_ = scratch_.MakeFolder("Program Files");
  std::string documents_ = scratch_.MakeFolder("Documents");
  std::string toolPath_ = scratch_ / "Apps\\Tool\\ResetPendingUpdate.exe";
};

// Text values up to their first NUL: readers may add a terminator the writer left out.
StoredValue TextUpToNul(std::optional<StoredValue> value) {
  if (!value) return StoredValue{};
  if (value->type == REG_SZ || value->type == REG_EXPAND_SZ) value->data = value->data.substr(0, value->data.find('\0'));
  return *value;
}

}  // namespace

TEST_F(SysPathsTest, NothingInstalledLeavesOnlyAnEmptyProductKey) {
  EXPECT_EQ(Describe(Resolve()), Describe(TSystemPaths()));
  EXPECT_EQ(DumpKey(""), (std::vector<std::string>{"", "Software", "Software\\Tallowmere",
                                                   "Software\\Tallowmere\\Brambleset"}));
}

TEST_F(SysPathsTest, DerivedDefaultsWhereTheFoldersExist) {
  InstallProduct();
  TSystemPaths expected;
  expected.PfDir = Installed("");
  expected.FFDir = Installed("\\Fonts");
  expected.VCDir = Installed("\\Resources\\VClips");
  expected.DocDir = documents_ + "\\Harrowgleam Files";
  EXPECT_EQ(Describe(Resolve()), Describe(expected));
}

TEST_F(SysPathsTest, ProgramDataFolderIsOnTheProgramFilesDrive) {
  // Drive E: of the test prefix is test ground; its ProgramData holds nothing else of ours.
  const std::string programData = "E:\\ProgramData\\Tallowmere\\Brambleset";
  MakeFolders(programData + "\\UserData");
  programFiles_ = "E:\\";
  TSystemPaths expected;
  expected.PdDir = programData;
  expected.AdDir = programData + "\\UserData";
  EXPECT_EQ(Describe(Resolve()), Describe(expected));
  RemoveTree(programData);
  RemoveDirectoryA("E:\\ProgramData\\Tallowmere");  // only when nothing else is left there
  RemoveDirectoryA("E:\\ProgramData");
}

TEST_F(SysPathsTest, ProgramFilesLookupFailing) {
  InstallProduct();
  programFiles_.clear();
  TSystemPaths expected;
  expected.DocDir = documents_ + "\\Harrowgleam Files";
  EXPECT_EQ(Describe(Resolve()), Describe(expected));
}

TEST_F(SysPathsTest, OverridesAreCopiedIntoAKeyWithoutPaths) {
  InstallProduct();
  const std::string prog = scratch_.MakeFolder("Prog");
  const std::string nowhere = scratch_ / "Nowhere";
  WriteOverrides("[Common]\r\nPfDir=" + prog + "\r\nPdDir=" + nowhere + "\r\nVCDir=\r\n" +
                 "[Data]\r\nPID=7\r\n[UpdateInfo]\r\nUpdateVersion=2.1.0\r\n");
  // What "Data"/"PID" held before, and what it holds after; "Paths"/"PfDir" is missing
  // or, as an empty value, counts as missing.
  struct Case {
    const char* name;
    std::optional<std::string> pidBefore;
    std::string pidAfter;
    std::int32_t pid;
    bool emptyPfDirBefore = false;
  } const cases[] = {
      {"missing", std::nullopt, "7", 7},
      {"empty", "", "7", 7},
      {"unparsable", "abc", "7", 7},
      {"negative", "-2", "7", 7},
      {"set", "12", "12", 12},
      {"missing, and an empty registry PfDir", std::nullopt, "7", 7, true},
  };
  for (const Case& c : cases) {
    DeleteKeyTree("Software");
    if (c.pidBefore) SetStoredText(kDataKey, "PID", *c.pidBefore);
    if (c.emptyPfDirBefore) SetStoredText(kPathsKey, "PfDir", "");
    TSystemPaths expected;
    expected.PfDir = prog;
    expected.PdDir = nowhere;  // taken as written, never tested
    expected.FFDir = Installed("\\Fonts");
    expected.DocDir = documents_ + "\\Harrowgleam Files";
    expected.PID = c.pid;
    expected.UpdateVersion = "2.1.0";
    EXPECT_EQ(Describe(Resolve()), Describe(expected)) << c.name;
    EXPECT_EQ(DumpKey(kProductKey),
              (std::vector<std::string>{
                  "",
                  "Data",
                  "Data|PID|1|" + c.pidAfter,
                  "Paths",
                  "Paths|DocDir|1|" + expected.DocDir,
                  "Paths|FFDir|1|" + expected.FFDir,
                  "Paths|PdDir|1|" + nowhere,
                  "Paths|PfDir|1|" + prog,
              }))
        << c.name;
  }
}

TEST_F(SysPathsTest, NothingCopiedWhenTheKeyHasPathsOrTheFileNoPfDir) {
  InstallProduct();
  struct Case {
    const char* name;
    std::string overrides;
    std::string registryPfDir;  // "" for none
    std::string pfDir;
  } const cases[] = {
      {"registry PfDir set to a missing folder", "[Common]\r\nPfDir=D:\\FromFile\r\n",
       scratch_ / "Gone", "D:\\FromFile"},
      {"file PfDir empty", "[Common]\r\nPfDir=\r\nFFDir=D:\\F\r\n[Data]\r\nPID=4\r\n", "", ""},
      {"file without PfDir", "[Common]\r\nFFDir=D:\\F\r\n", "", Installed("")},
  };
  for (const Case& c : cases) {
    DeleteKeyTree("Software");
    SetStoredText(kUpdateInfoKey, "Note", "the key exists before");
    if (!c.registryPfDir.empty()) SetStoredText(kPathsKey, "PfDir", c.registryPfDir);
    WriteOverrides(c.overrides);
    const std::vector<std::string> before = DumpKey("");
    EXPECT_EQ(Resolve().PfDir, c.pfDir) << c.name;
    EXPECT_EQ(DumpKey(""), before) << c.name;
  }
}

TEST_F(SysPathsTest, BlanksAroundTheValueAndATrailingBackslash) {
  // Copied with its backslash; the registry phase cuts it only if the folder exists.
  const std::string prog = scratch_ / "Prog";
  for (const bool exists : {false, true}) {
    DeleteKeyTree("Software");
    if (exists) scratch_.MakeFolder("Prog");
    WriteOverrides("[Common]\r\n  PfDir   =   " + prog + "\\  \r\n");
    EXPECT_EQ(Resolve().PfDir, exists ? prog : prog + "\\") << exists;
    EXPECT_EQ(GetStoredValue(kPathsKey, "PfDir"),
              (StoredValue{REG_SZ, prog + "\\" + std::string(1, '\0')}));
  }
}

TEST_F(SysPathsTest, RegistryFoldersWinOnlyWhereTheyExist) {
  InstallProduct();
  const std::string fonts = scratch_.MakeFolder("Fonts1");
  const std::string fontsEx = scratch_.MakeFolder("Fonts2");
  const std::string clips = scratch_.MakeFolder("Clips");
  const std::string docs = scratch_.MakeFolder("Docs");
  SetStoredText(kPathsKey, "PfDir", scratch_ / "NoSuchFolder");
  SetStoredText(kPathsKey, "FFDir", fonts);
  SetStoredText(kPathsKey, "FFDirEx", fontsEx);
  SetStoredText(kPathsKey, "VCDir", clips + "\\");
  SetStoredText(kPathsKey, "VCDirEx", scratch_ / "NoSuchFolder");
  SetStoredText(kPathsKey, "DocDir", docs + "\\");
  SetStoredText(kUpdateInfoKey, "UpdateVersion", "  3.0 beta");
  TSystemPaths expected;
  expected.PfDir = Installed("");  // the recorded folder is missing
  expected.FFDir = fontsEx;        // the extra override wins over FFDir
  expected.VCDir = clips;
  expected.DocDir = docs;
  expected.UpdateVersion = "  3.0 beta";  // taken as read
  EXPECT_EQ(Describe(Resolve()), Describe(expected));
}

TEST_F(SysPathsTest, ProductIdentifierFromTheRegistry) {
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
    std::int32_t pid;
    bool phaseGoesOn;  // later values of the registry phase still read
  } const cases[] = {
      {"hexadecimal text", REG_SZ, std::string("0x10\0", 5), 16, true},
      {"unparsable text", REG_SZ, std::string("16 \0", 4), 3, true},
      {"REG_DWORD", REG_DWORD, std::string("\x10\0\0\0", 4), 3, false},
  };
  const std::string docs = scratch_.MakeFolder("Docs");
  for (const Case& c : cases) {
    DeleteKeyTree("Software");
    SetStoredValue(kDataKey, "PID", c.type, c.data);
    SetStoredText(kUpdateInfoKey, "UpdateVersion", "4.2");
    SetStoredText(kPathsKey, "DocDir", docs);
    const TSystemPaths paths = Resolve();
    EXPECT_EQ(paths.PID, c.pid) << c.name;
    EXPECT_EQ(paths.UpdateVersion, c.phaseGoesOn ? "4.2" : "") << c.name;
    EXPECT_EQ(paths.DocDir, c.phaseGoesOn ? docs : "") << c.name;
  }
}

TEST_F(SysPathsTest, NonTextValuesStopTheirPhaseKeepingWhatWasReached) {
  InstallProduct();
  const std::string prog = scratch_.MakeFolder("Prog");
  const std::string docs = scratch_.MakeFolder("Docs");
  // Registry phase: stops at "FFDir"; "PfDir" before it was taken.
  SetStoredText(kPathsKey, "PfDir", prog);
  SetStoredValue(kPathsKey, "FFDir", REG_BINARY, "\x01");
  SetStoredText(kPathsKey, "DocDir", docs);
  TSystemPaths paths = Resolve();
  EXPECT_EQ(paths.PfDir, prog);
  EXPECT_EQ(paths.FFDir, Installed("\\Fonts"));
  EXPECT_EQ(paths.DocDir, documents_ + "\\Harrowgleam Files");

  // Copy step: a REG_DWORD "PID" fails its test after the folders were written; the
  // override phase and the registry phase go on.
  DeleteKeyTree("Software");
  SetStoredValue(kDataKey, "PID", REG_DWORD, std::string("\x05\0\0\0", 4));
  WriteOverrides("[Common]\r\nPfDir=" + prog + "\r\n[UpdateInfo]\r\nUpdateVersion=1.5\r\n");
  paths = Resolve();
  EXPECT_EQ(paths.PfDir, prog);
  EXPECT_EQ(paths.UpdateVersion, "1.5");
  EXPECT_EQ(DumpKey(kProductKey), (std::vector<std::string>{
                                       "",
                                       "Data",
                                       "Data|PID|4|" + std::string("\x05\0\0\0", 4),
                                       "Paths",
                                       "Paths|DocDir|1|" + documents_ + "\\Harrowgleam Files",
                                       "Paths|FFDir|1|" + Installed("\\Fonts"),
                                       "Paths|PfDir|1|" + prog,
                                       "Paths|VCDir|1|" + Installed("\\Resources\\VClips"),
                                   }));
}

TEST_F(SysPathsTest, BadOverrideFilesNeverStopTheRegistryPhase) {
  using namespace std::string_literals;
  const std::string noise = RandomBytes(64 * 1024, 12345, true);
  std::string huge = "[Common]\r\nPfDir=";
  huge.append(50u << 20, 'x');
  const std::string prog = scratch_.MakeFolder("Prog");
  struct Case {
    const char* name;
    std::string bytes;
    std::string pfDir;
  } const cases[] = {
      {"random bytes", noise, prog},
      {"NUL before the value", "[Common]\r\n\0PfDir=D:\\Hidden\r\n"s, prog},
      {"50 MiB line", huge, prog},  // copied, then the existing registry folder wins
      {"only a header", "[Common", prog},
  };
  for (const Case& c : cases) {
    DeleteKeyTree("Software");
    SetStoredText(kPathsKey, "PfDir", prog);
    SetStoredText(kDataKey, "PID", "9");
    WriteOverrides(c.bytes);
    const TSystemPaths paths = Resolve();
    EXPECT_EQ(paths.PfDir, c.pfDir) << c.name;
    EXPECT_EQ(paths.PID, 9) << c.name;
  }
}

// The copy step reads the product key's PfDir and PID before it writes; values of any
// type there are left as they are, but for a PID that reads as no number, which it
// replaces with the identifier.
TEST_F(SysPathsTest, CopyStepMeetsRegistryValuesOfEveryType) {
  using namespace std::string_literals;
  const std::string prog = scratch_.MakeFolder("Prog");
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    DWORD type;
    std::string data;
    std::optional<StoredValue> after;  // when the copy step replaces the value
  } const cases[] = {
      {"PID as REG_DWORD", kDataKey, "PID", REG_DWORD, "\x10\0\0\0"s, std::nullopt},
      {"PID as REG_QWORD", kDataKey, "PID", REG_QWORD, "\x10\0\0\0\0\0\0\0"s, std::nullopt},
      {"PfDir as REG_BINARY", kPathsKey, "PfDir", REG_BINARY, "\x01\x02\x03"s, std::nullopt},
      {"PfDir as REG_MULTI_SZ", kPathsKey, "PfDir", REG_MULTI_SZ, "E:\\\0C:\\\0\0"s, std::nullopt},
      {"FFDirEx as REG_EXPAND_SZ", kPathsKey, "FFDirEx", REG_EXPAND_SZ, "%SystemRoot%\0"s, std::nullopt},
      {"PfDir without NUL", kPathsKey, "PfDir", REG_SZ, prog, std::nullopt},
      {"PfDir of 1 MiB", kPathsKey, "PfDir", REG_SZ, std::string(1 << 20, 'd') + '\0', std::nullopt},
      // Reads as empty text, not a number.
      {"empty REG_BINARY PID", kDataKey, "PID", REG_BINARY, "", StoredValue{REG_SZ, "3"}},
  };
  WriteOverrides("[Common]\r\nPfDir=" + prog + "\r\n");
  for (const Case& c : cases) {
    // Named in the message, not by SCOPED_TRACE: under the emulated 32-bit Wine its
    // thread-local trace stack crashed such loops at random (measured).
    DeleteKeyTree("Software");
    SetStoredValue(c.key, c.value, c.type, c.data);
    Resolve();
    EXPECT_EQ(TextUpToNul(GetStoredValue(c.key, c.value)), TextUpToNul(c.after.value_or(StoredValue{c.type, c.data})))
        << c.name;
  }
}

// Every type the registry knows, in sizes from none to 1 MiB, under each value the
// start-up reads, all of one type at a time: the resolution raises nothing, and with no
// override file there is nothing to copy, so every value stays as stored. The registry
// phase gives up at the first value it cannot take.
TEST_F(SysPathsTest, RegistryValuesOfEveryTypeAndSize) {
  const DWORD types[] = {REG_NONE,      REG_SZ,   REG_EXPAND_SZ,  REG_BINARY,
                         REG_DWORD,     REG_DWORD_BIG_ENDIAN,      REG_LINK,
                         REG_MULTI_SZ,  REG_RESOURCE_LIST,         REG_QWORD, 0x12345678};
  const std::size_t sizes[] = {0, 1, 3, 4, 8, 259, 260, 261, 65535, 1 << 20};
  struct ValueName {
    const char* key;
    const char* value;
  } const reads[] = {{kDataKey, "PID"},    {kUpdateInfoKey, "UpdateVersion"}, {kPathsKey, "PfDir"},
                     {kPathsKey, "PdDir"}, {kPathsKey, "FFDir"},              {kPathsKey, "VCDir"},
                     {kPathsKey, "AdDir"}, {kPathsKey, "DocDir"},             {kPathsKey, "FFDirEx"},
                     {kPathsKey, "VCDirEx"}};
  auto readValues = [&reads] {
    std::vector<std::optional<StoredValue>> values;
    for (const ValueName& name : reads) values.push_back(GetStoredValue(name.key, name.value));
    return values;
  };
  std::mt19937 random(11);
  int run = 0;
  for (const DWORD type : types) {
    for (std::size_t first = 0; first < 2; ++first, ++run) {
      DeleteKeyTree("Software");
      // Each value gets its own size; text types get data without a terminating NUL and,
      // where it fits, with one inside.
      for (std::size_t i = 0; i < std::size(reads); ++i) {
        const std::size_t size = sizes[(i + first * 5 + run) % std::size(sizes)];
        std::string data(size, '\0');
        for (char& c : data) c = static_cast<char>('A' + random() % 26);
        if (size > 8) data[size / 2] = '\0';
        SetStoredValue(reads[i].key, reads[i].value, type, data);
      }
      const std::vector<std::optional<StoredValue>> before = readValues();
      EXPECT_NO_THROW(Resolve()) << "type " << type << ", run " << run;
      EXPECT_EQ(readValues(), before) << "type " << type << ", run " << run;
    }
  }
}

TEST_F(SysPathsTest, UnreadableOverrideFileIsSkippedSilently) {
  const std::string prog = scratch_.MakeFolder("Prog");
  WriteOverrides("[Common]\r\nPfDir=" + prog + "\r\n[Data]\r\nPID=8\r\n");
  // Held open for writing by someone else: "Cannot open file", swallowed.
  const FileHandle writer(CreateFileA((scratch_ / "Apps\\DefaultPaths.ini").c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
  ASSERT_TRUE(writer);
  TSystemPaths paths = Resolve();
  EXPECT_EQ(Describe(paths), Describe(TSystemPaths()));
  EXPECT_FALSE(KeyExists(kPathsKey));

  // A folder of that name is not an override file.
  RemoveTree(scratch_ / "Apps");
  scratch_.MakeFolder("Apps\\DefaultPaths.ini");
  paths = Resolve();
  EXPECT_EQ(Describe(paths), Describe(TSystemPaths()));
}

TEST_F(SysPathsTest, ProductKeyThatCannotBeCreated) {
  // Below a volatile key no lasting key can be made. Nothing may be read or written
  // directly under HKEY_CURRENT_USER instead.
  CreateVolatileKey("Software\\Tallowmere");
  SetStoredText("Paths", "PfDir", scratch_.MakeFolder("Decoy"));
  SetStoredText("Data", "PID", "99");
  const std::string prog = scratch_.MakeFolder("Prog");
  WriteOverrides("[Common]\r\nPfDir=" + prog + "\\\r\n[Data]\r\nPID=6\r\n");
  const std::vector<std::string> before = DumpKey("");
  const TSystemPaths paths = Resolve();
  EXPECT_EQ(paths.PfDir, prog);  // the file's value, cut as an existing folder
  EXPECT_EQ(paths.PID, 6);
  EXPECT_EQ(DumpKey(""), before);
}

// The module entry: start-up resolves once however often it is called, and the last
// matching shutdown releases the values. Runs on this test program's own path and shell.
TEST(SysPathsModule, StartsOnceAndReleasesAtTheLastShutdown) {
  const ScratchUserKey userKey;
  SetStoredText(kUpdateInfoKey, "UpdateVersion", "9.9");
  kSysPathsModule.initialize();
  EXPECT_EQ(SystemPaths.UpdateVersion, "9.9");
  EXPECT_TRUE(KeyExists(kProductKey));

  DeleteKeyTree("Software");
  kSysPathsModule.initialize();  // does nothing: the key is not made again
  EXPECT_FALSE(KeyExists(kProductKey));
  kSysPathsModule.finalize();
  EXPECT_EQ(SystemPaths.UpdateVersion, "9.9");
  kSysPathsModule.finalize();
  EXPECT_EQ(SystemPaths.UpdateVersion, "");

  // A later start-up resolves afresh.
  SetStoredText(kUpdateInfoKey, "UpdateVersion", "10.0");
  kSysPathsModule.initialize();
  EXPECT_EQ(SystemPaths.UpdateVersion, "10.0");
  kSysPathsModule.finalize();
  EXPECT_EQ(SystemPaths.UpdateVersion, "");
}
