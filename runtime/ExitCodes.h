#pragma once
// Process exit codes of the product's programs.

inline constexpr int kExitSuccess = 0;
// An error escaped the main procedure ("Application Error" box).
inline constexpr int kExitApplicationError = 1;
// An error escaped a module's start-up ("Error" box, "Runtime error N at ...").
inline constexpr int kExitRuntimeAccessViolation = 216;
inline constexpr int kExitRuntimeErrorObject = 217;
