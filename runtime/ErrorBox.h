#pragma once
// The run time's "Application Error" box. It is for an error that escaped the main
// procedure, or that a window procedure caught at its edge. ReportError (ErrorReport.h)
// decides where it goes, as it does for every box of the run time.

#include <exception>
#include <string>

// The box for an error of the given class and message, raised at address (null: unknown).
void ShowApplicationError(const std::string& className, const std::string& message,
                          const void* address);
// The box for a caught error: ours with its class name, message and address;
// std::bad_alloc as EOutOfMemory; any other std::exception as "Exception" with its what().
void ShowApplicationError(const std::exception& error);
