// The save carries the target's security over to the file that replaces it, seen through
// the writer's security calls: what is read from the target is what is put on the
// temporary file before the rename, part by part (owner, group, the DACL and whether it
// inherits, the integrity label, the audit entries and whether they inherit), through a
// handle opened for just those parts; a target whose security cannot be read or carried
// over is written in place instead, as is one that its security and its folder's do not
// let this process replace.
//
// Wine keeps no file ACLs: it reports a made-up default and accepts every change without
// keeping it. So these tests replace the two system calls, answer them as Windows
// documents, and look at what the writer asks of them. Only a run on real Windows can show
// that the renamed file really holds the old owner, DACL, SACL and integrity label; that
// Windows gives the creator of the temporary file the WRITE_DAC and WRITE_OWNER access asked
// for; that it refuses a foreign owner without the restore privilege (so such files are
// written in place); and that a SACL is read only with the security privilege enabled.
//
// Windows' answers given here (learn.microsoft.com):
// - SACL Access Right: getting or setting the SACL needs ACCESS_SYSTEM_SECURITY, granted
//   only while SE_SECURITY_NAME is enabled. Wine grants it to any process, so the rows of a
//   process without the privilege refuse the SACL read (ERROR_PRIVILEGE_NOT_HELD).
// - SECURITY_INFORMATION: LABEL_SECURITY_INFORMATION names the mandatory label, an entry of
//   the SACL, which READ_CONTROL reads; such a read shows the label's entries alone.
// - SetSecurityInfo: PROTECTED_ and UNPROTECTED_DACL_SECURITY_INFORMATION (and _SACL_) say
//   whether the list inherits from the folder, SE_DACL_PROTECTED and SE_SACL_PROTECTED in
//   the control bits (SECURITY_DESCRIPTOR_CONTROL) whether the target's did.
// - NtQueryObject, PUBLIC_OBJECT_BASIC_INFORMATION.GrantedAccess: the access of the handle
//   the temporary file was made with.

#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <winternl.h>

#include <regex>
#include <string>
#include <vector>

#include "filereplace/FileReplaceTesting.h"
#include "ini/MemIniFile.h"
#include "runtime/Exceptions.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unchecked.h"

namespace {

using filereplace::Route;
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
  const SECURITY_INFORMATION shown =
      (parts & kContent) | (parts & LABEL_SECURITY_INFORMATION ? SACL_SECURITY_INFORMATION : 0);
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(&descriptor, SDDL_REVISION_1, shown, &text, nullptr))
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
std::string Printed(const char* sddl, SECURITY_INFORMATION parts) {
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

// The access `handle` was opened with.
ACCESS_MASK GrantedAccess(HANDLE handle) {
  PUBLIC_OBJECT_BASIC_INFORMATION information = {};
  return NtQueryObject(handle, ObjectBasicInformation, &information, sizeof information, nullptr) >= 0
             ? information.GrantedAccess
             : 0;
}

// Enables or disables SE_SECURITY_NAME in this process's token; false when it holds none.
bool SetSecurityPrivilege(bool enable) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  const bool done = LookupPrivilegeValueA(nullptr, SE_SECURITY_NAME, &privileges.Privileges[0].Luid) &&
                    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                    GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return done;
}

struct Call {
  std::string file;
  SECURITY_INFORMATION parts;
  std::string sddl;    // of what was put on the file
  ACCESS_MASK access;  // of the handle it was put through
};

// What the target's security is taken to be, and what the calls answer.
struct Answers {
  const char* targetSddl = "";
  const char* folderSddl = "";  // of the target's folder
  bool privileged = false;              // the SACL may be read
  DWORD getError = ERROR_SUCCESS;       // of every read
  DWORD labelError = ERROR_SUCCESS;     // of a read of the label without the SACL
  DWORD setError = ERROR_SUCCESS;
  std::vector<Call> gets, sets;
} g_answers;

// The target's descriptor as a read of `parts` shows it: the label without the SACL is the
// SACL's label entries alone, and no SACL where it has none.
std::string ViewOf(const std::string& sddl, SECURITY_INFORMATION parts) {
  if (parts & SACL_SECURITY_INFORMATION) return sddl;
  std::string view = std::regex_replace(sddl, std::regex("\\(AU;[^)]*\\)"), "");
  const std::size_t sacl = view.find("S:", view.find("D:"));
  if (sacl != std::string::npos && view.find('(', sacl) == std::string::npos) view.erase(sacl);
  return view;
}

DWORD WINAPI FakeGet(HANDLE file, SE_OBJECT_TYPE, SECURITY_INFORMATION parts, PSID* owner, PSID* group, PACL* dacl,
                     PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  g_answers.gets.push_back({FileNameOf(file), parts, {}, GrantedAccess(file)});
  if (g_answers.getError) return g_answers.getError;
  if ((parts & SACL_SECURITY_INFORMATION) && !g_answers.privileged) return ERROR_PRIVILEGE_NOT_HELD;
  if ((parts & LABEL_SECURITY_INFORMATION) && !(parts & SACL_SECURITY_INFORMATION) && g_answers.labelError)
    return g_answers.labelError;
  BY_HANDLE_FILE_INFORMATION information = {};
  const bool folder =
      GetFileInformationByHandle(file, &information) && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  const std::string view = ViewOf(folder ? g_answers.folderSddl : g_answers.targetSddl, parts);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(view.c_str(), SDDL_REVISION_1, descriptor, nullptr))
    return GetLastError();
  // Wine's parser takes the "P" of "S:P" for a protected DACL: the bits as the text has them.
  SetSecurityDescriptorControl(*descriptor, SE_DACL_PROTECTED | SE_SACL_PROTECTED,
                               (view.find("D:P") != std::string::npos ? SE_DACL_PROTECTED : 0) |
                                   (view.find("S:P") != std::string::npos ? SE_SACL_PROTECTED : 0));
  // Each part's pointer may be null: the caller wants the descriptor alone.
  const Parts found = PartsOf(*descriptor, parts);
  if (owner) *owner = found.owner;
  if (group) *group = found.group;
  if (dacl) *dacl = found.dacl;
  if (sacl) *sacl = found.sacl;
  return ERROR_SUCCESS;
}

DWORD WINAPI FakeSet(HANDLE file, SE_OBJECT_TYPE, SECURITY_INFORMATION parts, PSID owner, PSID group, PACL dacl,
                     PACL sacl) {
  g_answers.sets.push_back({FileNameOf(file), parts, Sddl(parts, owner, group, dacl, sacl), GrantedAccess(file)});
  return g_answers.setError;
}

std::vector<Route> g_routes;
void RecordRoute(Route route) { g_routes.push_back(route); }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class SaveSecurityTest : public ::testing::Test {
protected:
  void TearDown() override { SetSecurityPrivilege(false); }

  // The security calls answer from the test's descriptors and record what is set.
  static FileReplaceCalls TestCalls() {
    FileReplaceCalls calls = FileReplaceSeam().System();
    calls.GetSecurityInfo = FakeGet;
    calls.SetSecurityInfo = FakeSet;
    calls.RouteTaken = RecordRoute;
    return calls;
  }
  // The rows of the table below that need the security privilege enabled, or the others.
  void CarryOver(bool privilegedRows);

  const FileReplaceCalls calls_ = TestCalls();
  const ScopedSeamOverride<FileReplaceCalls> seam_{FileReplaceSeam(), calls_};
  const ScratchFolder scratch_;
  const std::string target_ = scratch_ / "BST_UpdateInfo.ini";
};

void SaveSecurityTest::CarryOver(bool privilegedRows) {
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n\r\n";
  const std::string saved = "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=pkg.exe\r\n\r\n";
  constexpr SECURITY_INFORMATION kOwnerGroupDacl =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  constexpr SECURITY_INFORMATION kInheritedDacl = kOwnerGroupDacl | UNPROTECTED_DACL_SECURITY_INFORMATION;
  constexpr SECURITY_INFORMATION kLabel = LABEL_SECURITY_INFORMATION;
  constexpr SECURITY_INFORMATION kSacl = SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;
  const char* const kAuditAndLabel = "O:BAG:BAD:(A;;FA;;;WD)S:(AU;SAFA;FA;;;WD)(ML;;NW;;;HI)";
  struct Case {
    const char* name;
    const char* targetSddl;
    bool privileged;
    DWORD getError, labelError, setError;
    Route route;
    SECURITY_INFORMATION parts;  // put on the temporary file, protection flags included
    const char* sddl;            // what was put there
  } const cases[] = {
      {"owner, group and a protected DACL", "O:BAG:SYD:P(A;;FA;;;BU)(A;;FA;;;SY)", false, 0, 0, 0, Route::Atomic,
       kOwnerGroupDacl | PROTECTED_DACL_SECURITY_INFORMATION, "O:BAG:SYD:(A;;FA;;;BU)(A;;FA;;;SY)"},
      {"an inherited DACL", "O:SYG:BUD:AI(A;ID;FA;;;BU)(A;ID;FR;;;WD)", false, 0, 0, 0, Route::Atomic,
       kInheritedDacl, "O:SYG:BUD:(A;ID;FA;;;BU)(A;ID;FR;;;WD)"},
      {"a label, without the privilege", "O:BAG:BAD:(A;;FA;;;WD)S:(ML;;NW;;;HI)", false, 0, 0, 0, Route::Atomic,
       kInheritedDacl | kLabel, "O:BAG:BAD:(A;;FA;;;WD)S:(ML;;NW;;;HI)"},
      {"a label beside audit entries, without the privilege: the label alone", kAuditAndLabel, false, 0, 0, 0,
       Route::Atomic, kInheritedDacl | kLabel, "O:BAG:BAD:(A;;FA;;;WD)S:(ML;;NW;;;HI)"},
      {"audit entries without the privilege: not readable, not carried", "O:BAG:BAD:(A;;FA;;;WD)S:(AU;SAFA;FA;;;WD)",
       false, 0, 0, 0, Route::Atomic, kInheritedDacl, "O:BAG:BAD:(A;;FA;;;WD)"},
      {"a label that cannot be read: owner, group and DACL", "O:BAG:BAD:(A;;FA;;;WD)S:(ML;;NW;;;HI)", false, 0,
       ERROR_NOT_SUPPORTED, 0, Route::Atomic, kInheritedDacl, "O:BAG:BAD:(A;;FA;;;WD)"},
      {"audit entries and a label, with the privilege", kAuditAndLabel, true, 0, 0, 0, Route::Atomic,
       kInheritedDacl | kSacl | UNPROTECTED_SACL_SECURITY_INFORMATION, kAuditAndLabel},
      {"protected audit entries, with the privilege", "O:BAG:BAD:(A;;FA;;;WD)S:P(AU;SAFA;FA;;;WD)", true, 0, 0, 0,
       Route::Atomic, kInheritedDacl | kSacl | PROTECTED_SACL_SECURITY_INFORMATION,
       "O:BAG:BAD:(A;;FA;;;WD)S:(AU;SAFA;FA;;;WD)"},
      {"a label alone, with the privilege", "O:BAG:BAD:P(A;;FA;;;WD)S:(ML;;NW;;;HI)", true, 0, 0, 0, Route::Atomic,
       kOwnerGroupDacl | PROTECTED_DACL_SECURITY_INFORMATION | kSacl | UNPROTECTED_SACL_SECURITY_INFORMATION,
       "O:BAG:BAD:(A;;FA;;;WD)S:(ML;;NW;;;HI)"},
      {"no SACL, with the privilege", "O:BAG:SYD:(A;;FA;;;BU)", true, 0, 0, 0, Route::Atomic, kInheritedDacl,
       "O:BAG:SYD:(A;;FA;;;BU)"},
      {"security cannot be put on the new file", "O:BAG:SYD:(A;;FA;;;BU)", false, 0, 0, ERROR_INVALID_OWNER,
       Route::InPlace, kInheritedDacl, "O:BAG:SYD:(A;;FA;;;BU)"},
      {"security cannot be read", "", false, ERROR_ACCESS_DENIED, 0, 0, Route::InPlace, 0, nullptr},
  };
  for (const Case& c : cases) {
    // The case is named in each check's message, not by SCOPED_TRACE: gtest keeps its trace
    // stack in a thread-local registry that a watcher thread clears, and under the emulated
    // 32-bit Wine that crashed or hung this loop at random (measured; not seen on win64).
    if (c.privileged != privilegedRows) continue;
    ASSERT_TRUE(SetSecurityPrivilege(c.privileged) || !c.privileged) << c.name;
    WriteBytes(target_, old);
    g_answers = {c.targetSddl, "", c.privileged, c.getError, c.labelError, c.setError, {}, {}};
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
    for (const Call& get : g_answers.gets) {
      EXPECT_TRUE(EndsWith(get.file, "\\BST_UpdateInfo.ini")) << c.name << ": " << get.file;
      // The SACL only through a handle that may read it, the rest through any.
      if (get.parts & SACL_SECURITY_INFORMATION) {
        EXPECT_TRUE(get.access & ACCESS_SYSTEM_SECURITY) << c.name << ": access " << std::hex << get.access;
      }
      EXPECT_TRUE(get.access & READ_CONTROL) << c.name << ": access " << std::hex << get.access;
    }
    if (!c.sddl) {
      EXPECT_TRUE(g_answers.sets.empty()) << c.name << ": nothing read, nothing to put anywhere";
      continue;
    }
    // Put once, on the temporary file, through a handle with the rights for just those parts.
    ASSERT_EQ(g_answers.sets.size(), 1u) << c.name;
    const Call& written = g_answers.sets[0];
    EXPECT_TRUE(EndsWith(written.file, ".tmp")) << c.name << ": " << written.file;
    EXPECT_EQ(written.parts, c.parts) << c.name << ": parts " << std::hex << written.parts;
    EXPECT_EQ(written.sddl, Printed(c.sddl, c.parts)) << c.name;
    const ACCESS_MASK rights = WRITE_DAC | WRITE_OWNER | ACCESS_SYSTEM_SECURITY;
    EXPECT_EQ(written.access & rights,
              WRITE_DAC | WRITE_OWNER | (c.parts & SACL_SECURITY_INFORMATION ? ACCESS_SYSTEM_SECURITY : 0))
        << c.name << ": access " << std::hex << written.access;
  }
}

TEST_F(SaveSecurityTest, TheTargetsSecurityGoesOntoTheTemporaryFileOrTheSaveGoesInPlace) { CarryOver(false); }

// Audit entries are read, and carried over, only by a process that holds and has enabled
// the security privilege: an administrator's, not the tool's as it is started.
TEST_F(SaveSecurityTest, WithTheSecurityPrivilegeAuditEntriesGoOntoTheTemporaryFileToo) {
  if (!SetSecurityPrivilege(true)) SKIP_UNCHECKED("the whole row: this process cannot enable SeSecurityPrivilege");
  CarryOver(true);
}

// Whether the target may be replaced is learnt from its security and its folder's, as the
// system grants the access (File Security and Access Rights, learn.microsoft.com: DELETE
// on a file is granted where its DACL grants it, or where its folder's DACL grants
// FILE_DELETE_CHILD), with no handle that others' sharing could refuse. Where it may not,
// the bytes go in place. Only Windows keeps these DACLs on real files.
TEST_F(SaveSecurityTest, TheRightToReplaceComesFromTheFileOrItsFolder) {
  const std::string old = "[UpdateState]\r\nPendingFlag=1\r\n\r\n";
  // Everyone may read and write the file (0x12019F), and delete it too (0x13019F); the
  // owner is another (SYSTEM): Wine grants an owner in the token more than the READ_CONTROL
  // and WRITE_DAC Windows gives it (measured).
  struct Case {
    const char* name;
    const char* fileSddl;
    const char* folderSddl;
    Route route;
    bool folderRead;
  } const cases[] = {
      {"the file grants delete", "O:SYG:SYD:(A;;0x13019F;;;WD)", "O:SYG:SYD:(A;;FR;;;WD)", Route::Atomic, false},
      {"the folder grants FILE_DELETE_CHILD", "O:SYG:SYD:(A;;0x12019F;;;WD)", "O:SYG:SYD:(A;;0x40;;;WD)",
       Route::Atomic, true},
      {"the file denies delete, the folder grants FILE_DELETE_CHILD", "O:SYG:SYD:(D;;SD;;;WD)(A;;0x13019F;;;WD)",
       "O:SYG:SYD:(A;;0x40;;;WD)", Route::Atomic, true},
      {"neither grants it", "O:SYG:SYD:(A;;0x12019F;;;WD)", "O:SYG:SYD:(A;;0x1F01BF;;;WD)", Route::InPlace, true},
      {"delete without write", "O:SYG:SYD:(A;;0x130089;;;WD)", "O:SYG:SYD:(A;;FA;;;WD)", Route::InPlace, false},
  };
  for (const Case& c : cases) {
    WriteBytes(target_, old);
    g_answers = {};
    g_answers.targetSddl = c.fileSddl;
    g_answers.folderSddl = c.folderSddl;
    g_routes.clear();
    {
      TMemIniFile store(target_);
      store.WriteInteger("UpdateState", "PendingFlag", 0);
      EXPECT_NO_THROW(store.UpdateFile()) << c.name;
    }
    EXPECT_EQ(ReadBytes(target_), "[UpdateState]\r\nPendingFlag=0\r\n\r\n") << c.name;
    EXPECT_EQ(FolderEntries(scratch_.Path()), std::vector<std::string>{"BST_UpdateInfo.ini"}) << c.name;
    EXPECT_EQ(g_routes, std::vector<Route>{c.route}) << c.name;
    bool folderRead = false;
    for (const Call& get : g_answers.gets) {
      folderRead |= !EndsWith(get.file, "\\BST_UpdateInfo.ini");
      // Through handles that take no part in sharing: no data and no delete access. The
      // check's own handle, open anyway to compare the bytes, is read too: another program
      // may have changed the security since it was learnt.
      if (get.access == FILE_GENERIC_READ) continue;
      EXPECT_EQ(get.access & (FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE), 0u)
          << c.name << ": " << get.file << ", access " << std::hex << get.access;
    }
    EXPECT_EQ(folderRead, c.folderRead) << c.name;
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
