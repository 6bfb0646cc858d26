#include "runtime/ErrorReport.h"

#include "runtime/ErrorReportTesting.h"

namespace {

bool AttachedToAConsole() {
  DWORD processId = 0;
  return GetConsoleProcessList(&processId, 1) != 0;
}

// A GUI program has a standard error handle only when its starter gave one, as a script's
// or an agent's redirection does. A service's is null. A value left from a parent's
// console names no file here: GetFileType answers FILE_TYPE_UNKNOWN. A console handle
// writes to nobody in a process that has no console.
HANDLE WritableStandardError() {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN) return nullptr;
  DWORD consoleMode = 0;
  if (type == FILE_TYPE_CHAR && GetConsoleMode(handle, &consoleMode) && !AttachedToAConsole()) return nullptr;
  return handle;
}

// Writes what it can; a reader that went away is no reason to stop the exit.
void WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = left > 0x10000 ? 0x10000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return;
    done += written;
  }
}

const ErrorReportCalls kSystemCalls = {ProcessIdToSessionId};
constinit TestSeam<ErrorReportCalls> g_seam(kSystemCalls);

}  // namespace

TestSeam<ErrorReportCalls>& ErrorReportSeam() { return g_seam; }

// What the output holds after a failure is not documented: it may read as session 0.
std::optional<DWORD> ProcessSession() {
  DWORD session = 0;
  if (!ErrorReportSeam()->ProcessIdToSessionId(GetCurrentProcessId(), &session)) return std::nullopt;
  return session;
}

// Since Windows Vista nobody logs on to session 0. Services and what they start run there.
// A station there may still say it is visible: a service allowed to interact with the
// desktop, or a tool started by a remote-execution agent.
bool BoxesAreSeenOn(HWINSTA station, std::optional<DWORD> session) {
  if (session == 0u) return false;
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!station || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void ReportError(const std::string& text, const char* caption, UINT type) {
  if (BoxesAreSeenOn(GetProcessWindowStation(), ProcessSession())) {
    MessageBoxA(nullptr, text.c_str(), caption, type);
    return;
  }
  if (HANDLE error = WritableStandardError()) WriteAll(error, text + "\r\n");
}
