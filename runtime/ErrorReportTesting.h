#pragma once
// Tests only: the system call that tells the process's session. Wine puts every process in
// session 1, so only through this table does a test meet session 0 or a query that fails.

#include <windows.h>

#include <optional>

#include "core/TestSeam.h"

struct ErrorReportCalls {
  BOOL(WINAPI* ProcessIdToSessionId)(DWORD processId, DWORD* session);
};

TestSeam<ErrorReportCalls>& ErrorReportSeam();

// The session ReportError hands to BoxesAreSeenOn: this process's, none when the query fails.
std::optional<DWORD> ProcessSession();
