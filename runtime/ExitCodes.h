#pragma once
// Process exit codes of the product's programs, as RunModules returns them. Each box is
// shown as ReportError shows it (ErrorReport.h): where nobody sees boxes, its text goes to
// standard error and the process exits with the same code.

// A normal run.
inline constexpr int kExitSuccess = 0;
// An error escaped the main procedure: a C++ exception or a hardware fault. The
// "Application Error" box comes first. Shutdown then finalises the started modules.
inline constexpr int kExitApplicationError = 1;
// 216 and 217: an error escaped a module's start-up. That module and those before it are
// finalised, last first. Then the "Error" box says "Runtime error <code> at <address>".
// The main procedure does not run. A hardware fault during shutdown also ends the process
// with one of these codes, at once and with no box.
// - 216: an access violation.
inline constexpr int kExitRuntimeAccessViolation = 216;
// - 217: any other error, a C++ exception or another hardware fault.
inline constexpr int kExitRuntimeErrorObject = 217;
