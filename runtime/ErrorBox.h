#pragma once
// The run time's "Application Error" box, for an error that escaped the main procedure or
// that a window procedure caught at its edge; shown as ReportError shows every box of the
// run time (on a window station that nobody sees, as text on standard error).

#include <exception>
#include <string>

// The box for an error of the given class and message, raised at address (null: unknown).
void ShowApplicationError(const std::string& className, const std::string& message,
                          const void* address);
// The box for a caught error: ours with its class name, message and address;
// std::bad_alloc as EOutOfMemory; any other std::exception as "Exception" with its what().
void ShowApplicationError(const std::exception& error);
