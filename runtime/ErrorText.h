#pragma once
// Texts of the run time's two error boxes, built apart from showing them so that tests
// can check them to the byte.

#include <cstdint>
#include <string>

inline constexpr const char* kApplicationErrorCaption = "Application Error";
inline constexpr const char* kRuntimeErrorCaption = "Error";

// "Exception <class> in module <file> at <8 hex digits>.\r\n<message>[.]\r\n"; the full
// stop follows the message unless it already ends with one. `offset` counts from the
// start of the executable's image; an address outside it has more digits where it needs
// them.
std::string FormatApplicationError(const std::string& className, const std::string& moduleFileName,
                                   std::uintptr_t offset, const std::string& message);

// "Runtime error <code> at <8 hex digits>"
std::string FormatRuntimeError(int code, std::uintptr_t offset);

// The file name part of a Windows path (after the last '\\', '/' or ':').
std::string FileNameOfPath(const std::string& path);
