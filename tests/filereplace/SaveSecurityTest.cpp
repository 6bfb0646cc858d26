// The save carries the target's security over to the file that replaces it, seen through
// the writer's security calls: what is read from the target is what is put on the
// temporary file before the rename, with its inheritance kept, and a target whose
// security cannot be read or carried over is written in place instead.
//
// Wine keeps no file ACLs: it reports a made-up default and accepts every change without
// keeping it. So these tests replace the two system calls and look at what the writer
// asks of them. Only a run on real Windows can show that the renamed file really holds
// the old owner, DACL, SACL and integrity label; that Windows gives the creator of the
// temporary file the WRITE_DAC and WRITE_OWNER access asked for; that it refuses a
// foreign owner without the restore privilege (so such files are written in place); and
// that a SACL is read only with the security privilege enabled.

#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "filereplace/FileSecurity.h"
#include "ini/MemIniFile.h"
#include "filereplace/SafeSave.h"
#include "runtime/Exceptions.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFiles.h"

namespace {

using Route = SafeFileWriter::Route;
constexpr SECURITY_INFORMATION kContent = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                          DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION |
                                          LABEL_SECURITY_INFORMATION;

// The parts of a descriptor named by `parts`, as SDDL, without its control flags.
std::string Sddl(SECURITY_INFORMATION parts, PSID owner, PSID group, PACL dacl, PACL sacl) {
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  if (parts & OWNER_SECURITY_INFORMATION) SetSecurityDescriptorOwner(&descriptor, owner, FALSE);
  if (parts & GROUP_SECURITY_INFORMATION) SetSecurityDescriptorGroup(&descriptor, group, FALSE);
  if (parts & DACL_SECURITY_INFORMATION) SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
  if (parts & (SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION))
    SetSecurityDescriptorSacl(&descriptor, TRUE, sacl, FALSE);
  char* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(&descriptor, SDDL_REVISION_1, parts & kContent, &text,
                                                            nullptr))
    return "(not convertible)";
  std::string result = text;
  LocalFree(text);
  return result;
}

struct Parts {
  PSID owner = nullptr, group = nullptr;
  PACL dacl = nullptr, sacl = nullptr;
};

// The parts of `descriptor` named by `parts`; the others null, as GetSecurityInfo leaves them.
Parts PartsOf(PSECURITY_DESCRIPTOR descriptor, SECURITY_INFORMATION parts) {
  Parts found;
  BOOL present = FALSE, defaulted = FALSE;
  if (parts & OWNER_SECURITY_INFORMATION) GetSecurityDescriptorOwner(descriptor, &found.owner, &defaulted);
  if (parts & GROUP_SECURITY_INFORMATION) GetSecurityDescriptorGroup(descriptor, &found.group, &defaulted);
  if (parts & DACL_SECURITY_INFORMATION) GetSecurityDescriptorDacl(descriptor, &present, &found.dacl, &defaulted);
  if (parts & (SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION))
    GetSecurityDescriptorSacl(descriptor, &present, &found.sacl, &defaulted);
  return found;
}

// The parts of the SDDL descriptor `sddl` named by `parts`, as Sddl() gives them.
std::string TargetSddl(const char* sddl, SECURITY_INFORMATION parts) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr))
    return "(not parsed)";
  const Parts found = PartsOf(descriptor, parts);
  std::string result = Sddl(parts, found.owner, found.group, found.dacl, found.sacl);
  LocalFree(descriptor);
  return result;
}

std::string FileNameOf(HANDLE file) {
  char buffer[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(WCHAR)] = {};
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
  if (!GetFileInformationByHandleEx(file, FileNameInfo, info, sizeof buffer - sizeof(WCHAR))) return "?";
  const std::wstring wide(info->FileName, info->FileNameLength / sizeof(WCHAR));
  return std::string(wide.begin(), wide.end());
}

struct Call {
  std::string file;
  SECURITY_INFORMATION parts;
  std::string sddl;  // of what was put on the file
};

// What the target's security is taken to be, and what the calls answer.
struct Answers {
  const char* targetSddl = "";
  DWORD getError = ERROR_SUCCESS;
  DWORD setError = ERROR_SUCCESS;
  std::vector<Call> gets, sets;
} g_answers;

DWORD WINAPI FakeGet(HANDLE file, SE_OBJECT_TYPE, SECURITY_INFORMATION parts, PSID* owner, PSID* group, PACL* dacl,
                     PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  g_answers.gets.push_back({FileNameOf(file), parts, {}});
  if (g_answers.getError) return g_answers.getError;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(g_answers.targetSddl, SDDL_REVISION_1, descriptor,
                                                            nullptr))
    return GetLastError();
  const Parts found = PartsOf(*descriptor, parts);
  *owner = found.owner;
  *group = found.group;
  *dacl = found.dacl;
  *sacl = found.sacl;
  return ERROR_SUCCESS;
}

DWORD WINAPI FakeSet(HANDLE file, SE_OBJECT_TYPE, SECURITY_INFORMATION parts, PSID owner, PSID group, PACL dacl,
                     PACL sacl) {
  g_answers.sets.push_back({FileNameOf(file), parts, Sddl(parts, owner, group, dacl, sacl)});
  return g_answers.setError;
}

const FileSecurity::Calls kFakeCalls = {FakeGet, FakeSet};

std::vector<Route> g_routes;
void RecordRoute(Route route) { g_routes.push_back(route); }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class SaveSecurityTest : public ::testing::Test {
protected:
  void SetUp() override {
    FileSecurity::SetCallsForTesting(&kFakeCalls);
    SafeFileWriter::SetRouteHookForTesting(RecordRoute);
  }
  void TearDown() override {
    FileSecurity::SetCallsForTesting(nullptr);
    SafeFileWriter::SetRouteHookForTesting(nullptr);
  }

  const ScratchFolder scratch_;
  const std::string target_ = scratch_ / "BST_UpdateInfo.ini";
};

TEST_F(SaveSecurityTest, TheTargetsSecurityGoesOntoTheTemporaryFileOrTheSaveGoesInPlace) {
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n";
  const std::string saved = "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=pkg.exe\r\n\r\n";
  struct Case {
    const char* name;
    const char* targetSddl;
    DWORD getError, setError;
    SECURITY_INFORMATION protection;  // the inheritance flag the writer must pass
    Route route;
  } const cases[] = {
      {"protected DACL", "O:BAG:SYD:P(A;;FA;;;BU)(A;;FA;;;SY)", 0, 0, PROTECTED_DACL_SECURITY_INFORMATION,
       Route::Atomic},
      {"inherited DACL", "O:SYG:SYD:AI(A;ID;FA;;;BU)(A;ID;FR;;;WD)", 0, 0, UNPROTECTED_DACL_SECURITY_INFORMATION,
       Route::Atomic},
      {"integrity label", "O:BAG:BAD:(A;;FA;;;WD)S:(ML;;NW;;;HI)", 0, 0, UNPROTECTED_DACL_SECURITY_INFORMATION,
       Route::Atomic},
      {"security cannot be put on the new file", "O:BAG:SYD:(A;;FA;;;BU)", 0, ERROR_INVALID_OWNER,
       UNPROTECTED_DACL_SECURITY_INFORMATION, Route::InPlace},
      {"security cannot be read", "", ERROR_ACCESS_DENIED, 0, 0, Route::InPlace},
  };
  for (const Case& c : cases) {
    // The case is named in each check's message, not by SCOPED_TRACE: gtest keeps its trace
    // stack in a thread-local registry that a watcher thread clears, and under the emulated
    // 32-bit Wine that crashed or hung this loop at random (measured; not seen on win64).
    WriteBytes(target_, old);
    g_answers = {c.targetSddl, c.getError, c.setError, {}, {}};
    g_routes.clear();
    {
      TMemIniFile store(target_);
      store.WriteInteger("UpdateState", "PendingFlag", 0);
      EXPECT_NO_THROW(store.UpdateFile()) << c.name;
    }
    EXPECT_EQ(ReadBytes(target_), saved) << c.name;
    EXPECT_EQ(FolderEntries(scratch_.Path()), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
    EXPECT_EQ(g_routes, std::vector<Route>{c.route}) << c.name;
    ASSERT_FALSE(g_answers.gets.empty()) << c.name;
    for (const Call& get : g_answers.gets) EXPECT_TRUE(EndsWith(get.file, "\\BST_UpdateInfo.ini"))
        << c.name << ": " << get.file;
    if (c.getError) {
      EXPECT_TRUE(g_answers.sets.empty()) << c.name << ": nothing read, nothing to put anywhere";
      continue;
    }
    // One read, of owner, group and DACL at least; what it gave goes onto the new file,
    // the SACL part only when the target has one.
    const Call& read = g_answers.gets.back();
    EXPECT_EQ(read.parts & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION),
              OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION) << c.name;
    ASSERT_EQ(g_answers.sets.size(), 1u) << c.name;
    const Call& written = g_answers.sets[0];
    EXPECT_TRUE(EndsWith(written.file, ".tmp")) << c.name << ": " << written.file;
    const bool hasSacl = std::string(c.targetSddl).find("S:") != std::string::npos;
    const SECURITY_INFORMATION saclParts = SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;
    EXPECT_EQ(written.parts & kContent, read.parts & kContent & (hasSacl ? kContent : ~saclParts)) << c.name;
    EXPECT_EQ(written.parts & (PROTECTED_DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION),
              c.protection) << c.name;
    EXPECT_EQ(written.sddl, TargetSddl(c.targetSddl, written.parts)) << c.name;
    if (hasSacl) {
      EXPECT_TRUE(written.parts & LABEL_SECURITY_INFORMATION) << c.name;
      EXPECT_NE(written.sddl.find("S:"), std::string::npos) << c.name << ": " << written.sddl;
    }
  }
}

TEST_F(SaveSecurityTest, ANewFileTakesTheFoldersSecurity) {
  g_answers = {};
  g_routes.clear();
  TMemIniFile store(target_);
  store.WriteInteger("UpdateState", "PendingFlag", 0);
  store.UpdateFile();
  EXPECT_EQ(ReadBytes(target_), "[UpdateState]\r\nPendingFlag=0\r\n\r\n");
  EXPECT_TRUE(g_answers.gets.empty());
  EXPECT_TRUE(g_answers.sets.empty());
  EXPECT_EQ(g_routes, std::vector<Route>{Route::Atomic});
}

}  // namespace
