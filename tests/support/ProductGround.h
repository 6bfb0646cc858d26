#pragma once
// The product's own ground in the test prefix, as the end-to-end runs of the tool meet
// it: the updates folder on drive C:, or on the drive the tool was started from, the
// product's registry key below HKEY_CURRENT_USER, and the sample update-state files of
// tests/app/fixtures. Tests that write there call RequireTestPrefix
// (tests/support/TestPrefix.h) first.

#include <string>

// "<drive>:\ProgramData\Tallowmere", its "\Updates" folder and the state file there, each
// without a trailing backslash.
std::string ProductDataOn(char drive);
std::string UpdatesOn(char drive);
std::string StateFileOn(char drive);

inline const std::string kProductData = ProductDataOn('C');
inline const std::string kUpdates = UpdatesOn('C');
inline const std::string kStateFile = StateFileOn('C');

// Paths below HKEY_CURRENT_USER, for tests/support/ScratchRegistry.h.
inline constexpr const char* kVendorKey = "Software\\Tallowmere";
inline constexpr const char* kProductKey = "Software\\Tallowmere\\Brambleset";
inline constexpr const char* kPathsKey = "Software\\Tallowmere\\Brambleset\\Paths";
inline constexpr const char* kDataKey = "Software\\Tallowmere\\Brambleset\\Data";
inline constexpr const char* kUpdateInfoKey = "Software\\Tallowmere\\Brambleset\\UpdateInfo";

// What the tool writes where the updates folder holds no state file: 44 bytes.
inline const std::string kResetState = "[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n";

// The bytes of a sample file of tests/app/fixtures (RESET_TOOL_FIXTURES, set by CTest);
// empty when missing.
std::string Fixture(const std::string& name);
