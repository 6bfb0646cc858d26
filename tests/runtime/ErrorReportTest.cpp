// Which processes get the run time's error boxes. Of the window stations only one whose
// flags can be read and lack WSF_VISIBLE goes without (GetUserObjectInformation, UOI_FLAGS;
// USEROBJECTFLAGS,
// https://learn.microsoft.com/en-us/windows/win32/api/winuser/ns-winuser-userobjectflags).
// A process in session 0 goes without whatever its station says, since nobody logs on
// there: "Services cannot directly interact with a user as of Windows Vista"
// ("Interactive Services",
// https://learn.microsoft.com/en-us/windows/win32/services/interactive-services), and
// "because the user is not running in Session 0, he or she never sees the UI and cannot
// respond to it" ("Session Zero Guidelines for UMDF Drivers",
// https://learn.microsoft.com/en-us/windows-hardware/drivers/wdf/session-zero-guidelines-for-umdf-drivers).
// ProcessIdToSessionId answers nonzero and the session of the process id it is given, or
// zero on failure
// (https://learn.microsoft.com/en-us/windows/win32/api/processthreadsapi/nf-processthreadsapi-processidtosessionid).
// Wine puts every process in session 1: the decision takes the session as a value, and
// what ReportError asks the system comes through the run time's seam with those answers;
// only Windows shows a real session 0.
// What a program does where boxes go unseen is tested end to end in tests/app.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "handles/KernelHandles.h"
#include "runtime/ErrorReport.h"
#include "runtime/ErrorReportTesting.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestFiles.h"

TEST(ErrorReport, OnlyAStationKnownToBeInvisibleGoesWithoutBoxes) {
  const WindowStationHandle made(CreateWindowStationA(nullptr, 0, WINSTA_ALL_ACCESS, nullptr));
  ASSERT_TRUE(made);
  const KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  struct Case {
    const char* name;
    HWINSTA station;
    bool seen;
  } const cases[] = {
      {"this process's station, the session's visible one", GetProcessWindowStation(), true},
      {"a station made here, never visible", made.get(), false},
      {"no station: the flags cannot be read", nullptr, true},
      {"a handle of another kind: the flags cannot be read", static_cast<HWINSTA>(event.get()), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxesAreSeenOn(c.station, 1), c.seen) << c.name;
  }
}

TEST(ErrorReport, SessionZeroGoesWithoutBoxesWhateverItsStationSays) {
  const WindowStationHandle invisible(CreateWindowStationA(nullptr, 0, WINSTA_ALL_ACCESS, nullptr));
  ASSERT_TRUE(invisible);
  const HWINSTA visible = GetProcessWindowStation();
  const std::optional<DWORD> unknown;
  struct Case {
    const char* name;
    std::optional<DWORD> session;
    HWINSTA station;
    bool seen;
  } const cases[] = {
      {"session 0, visible station", 0, visible, false},
      {"session 0, invisible station", 0, invisible.get(), false},
      {"session 0, station flags unreadable", 0, nullptr, false},
      {"session 1, visible station", 1, visible, true},
      {"session 1, invisible station", 1, invisible.get(), false},
      {"session unknown, visible station", unknown, visible, true},
      {"session unknown, invisible station", unknown, invisible.get(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxesAreSeenOn(c.station, c.session), c.seen) << c.name;
  }
}

namespace {

DWORD g_askedAbout = 0;

BOOL WINAPI InSessionZero(DWORD processId, DWORD* session) {
  g_askedAbout = processId;
  *session = 0;
  return TRUE;
}

BOOL WINAPI InSessionOne(DWORD processId, DWORD* session) {
  g_askedAbout = processId;
  *session = 1;
  return TRUE;
}

// What the output holds after a failure is not documented; 0 here, so that a reader who
// ignores the result takes it for session 0.
BOOL WINAPI SessionUnknown(DWORD processId, DWORD* session) {
  g_askedAbout = processId;
  *session = 0;
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

constexpr ErrorReportCalls kInSessionZero = {InSessionZero};
constexpr ErrorReportCalls kInSessionOne = {InSessionOne};
constexpr ErrorReportCalls kSessionUnknown = {SessionUnknown};

// Reports as in session 0, where no box is seen; the standard error handle that the test
// gives is put back at the end.
class UnseenErrors : public ::testing::Test {
protected:
  ~UnseenErrors() override { SetStdHandle(STD_ERROR_HANDLE, given_); }

  const HANDLE given_ = GetStdHandle(STD_ERROR_HANDLE);
  const ScopedSeamOverride<ErrorReportCalls> sessionZero_{ErrorReportSeam(), kInSessionZero};
  const std::string text_ = "Access violation at address 00000000. Read of address 00000000";
};

}  // namespace

TEST(SessionSeam, TheSessionReportedIsThisProcessesOrUnknownWhenTheQueryFails) {
  struct Case {
    const char* name;
    const ErrorReportCalls& calls;
    std::optional<DWORD> session;
  } const cases[] = {
      {"session 0", kInSessionZero, 0},
      {"session 1", kInSessionOne, 1},
      {"the query fails", kSessionUnknown, std::nullopt},
  };
  for (const Case& c : cases) {
    const ScopedSeamOverride<ErrorReportCalls> answers(ErrorReportSeam(), c.calls);
    g_askedAbout = 0;
    EXPECT_EQ(ProcessSession(), c.session) << c.name;
    EXPECT_EQ(g_askedAbout, GetCurrentProcessId()) << c.name << ": the session asked about is this process's";
  }
}

// Where no box is seen, the text goes to the standard error handle that the starter gave,
// a pipe or a file (a script's redirection); without a handle nothing is written and the
// call still returns. A console handle is left out: under the emulated 32-bit Wine a
// process here cannot open its console's CONOUT$, and one that frees its console fails
// at exit.
TEST_F(UnseenErrors, GoToTheStandardErrorHandle) {
  const std::string written = text_ + "\r\n";

  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  const KernelHandle pipeRead(read);
  const KernelHandle pipeWrite(write);
  SetStdHandle(STD_ERROR_HANDLE, pipeWrite.get());
  ReportError(text_, "Application Error", MB_OK | MB_ICONSTOP);
  // Only what is there: a read of an empty pipe would wait for ever.
  std::string piped(written.size() + 16, '\0');
  DWORD got = 0;
  ASSERT_TRUE(PeekNamedPipe(pipeRead.get(), piped.data(), static_cast<DWORD>(piped.size()), &got, nullptr, nullptr));
  piped.resize(got);
  EXPECT_EQ(piped, written) << "a pipe";

  const ScratchFolder scratch;
  const std::string name = scratch / "standard-error.txt";
  {
    const FileHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    SetStdHandle(STD_ERROR_HANDLE, file.get());
    ReportError(text_, "Application Error", MB_OK | MB_ICONSTOP);
  }
  {
    const FileHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string saved(written.size() + 16, '\0');
    ASSERT_TRUE(file && ReadFile(file.get(), saved.data(), static_cast<DWORD>(saved.size()), &got, nullptr));
    saved.resize(got);
    EXPECT_EQ(saved, written) << "a file";
  }

  SetStdHandle(STD_ERROR_HANDLE, nullptr);
  ReportError(text_, "Application Error", MB_OK | MB_ICONSTOP);
}

// A write takes at most 64 KiB, so a longer text goes out in several. None may lose a byte
// at a chunk's edge, the last one least of all. Each length is the text's with its CR LF.
TEST_F(UnseenErrors, ATextOfSeveralWritesReachesTheFileWhole) {
  constexpr std::size_t kChunk = 0x10000;
  const ScratchFolder scratch;
  for (const std::size_t length : {kChunk - 1, kChunk, kChunk + 1, 2 * kChunk + 1}) {
    std::string text(length - 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    const std::string name = scratch / ("standard-error-" + std::to_string(length) + ".txt");
    {
      const FileHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
      ASSERT_TRUE(file);
      SetStdHandle(STD_ERROR_HANDLE, file.get());
      ReportError(text, "Application Error", MB_OK | MB_ICONSTOP);
      SetStdHandle(STD_ERROR_HANDLE, given_);
    }
    const std::string saved = ReadBytes(name);
    EXPECT_EQ(saved.size(), length) << length << " bytes";
    EXPECT_TRUE(saved == text + "\r\n") << length << " bytes: the text and its CR LF, in order";
  }
}

namespace {

DWORD WINAPI ReportOnThread(void* parameter) {
  const auto* text = static_cast<const std::string*>(parameter);
  ReportError(*text, "Application Error", MB_OK | MB_ICONSTOP);
  delete text;
  return 0;
}

// Runs ReportError on a thread of its own, so that a call that never returns fails its
// case instead of holding the whole run. The thread is made before `giveStandardError`
// runs: a handle made after a handle is closed may take the closed one's value.
bool ReportReturnsWithin(DWORD milliseconds, const std::string& text, void (*giveStandardError)()) {
  auto* owned = new std::string(text);  // left to a thread that never returns
  const KernelHandle thread(CreateThread(nullptr, 0, ReportOnThread, owned, CREATE_SUSPENDED, nullptr));
  if (!thread) {
    delete owned;
    ADD_FAILURE() << "CreateThread failed with error " << GetLastError();
    return false;
  }
  giveStandardError();
  ResumeThread(thread.get());
  return WaitForSingleObject(thread.get(), milliseconds) == WAIT_OBJECT_0;
}

// A value that named a file of this process and names nothing now.
std::string g_closedFile;  // in the test's scratch folder
void GiveAClosedHandle() {
  HANDLE file = CreateFileA(g_closedFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE,
                            nullptr);
  CloseHandle(file);
  SetStdHandle(STD_ERROR_HANDLE, file);
}

// The write end of a pipe whose one read end is closed: the reader has ended.
HANDLE g_orphanedWrite = nullptr;
void GiveAPipeWithoutReader() {
  HANDLE read = nullptr;
  CreatePipe(&read, &g_orphanedWrite, nullptr, 0);
  CloseHandle(read);
  SetStdHandle(STD_ERROR_HANDLE, g_orphanedWrite);
}

}  // namespace

// A starter may hand over a handle value that it closed before the start, or a pipe whose
// reader has gone (a killed agent, a script that stopped reading). Nothing can take the
// text there; the call returns and the run goes on to its exit code. The long text needs
// more than one write.
TEST_F(UnseenErrors, ReturnWhereTheStandardErrorHandleTakesNothing) {
  const std::string longText(0x30000, 'x');
  const ScratchFolder scratch;
  g_closedFile = scratch / "closed.txt";
  struct Case {
    const char* name;
    void (*give)();
    const std::string& text;
  } const cases[] = {
      {"a closed handle's value", GiveAClosedHandle, text_},
      {"a pipe whose reader has gone", GiveAPipeWithoutReader, text_},
      {"a pipe whose reader has gone, a text of several writes", GiveAPipeWithoutReader, longText},
  };
  for (const Case& c : cases) {
    // Named in the message, not by SCOPED_TRACE: gtest's thread-local trace stack and the
    // thread that reports crashed such loops at random under the emulated 32-bit Wine.
    EXPECT_TRUE(ReportReturnsWithin(30000, c.text, c.give))
        << c.name << ": no return within 30 s: a box shown, or a write that waits";
    SetStdHandle(STD_ERROR_HANDLE, given_);
    if (g_orphanedWrite) CloseHandle(std::exchange(g_orphanedWrite, nullptr));
  }
}
