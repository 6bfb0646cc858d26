#pragma once
// The product's own ground (C:\ProgramData\Tallowmere, drive E: and the product's
// registry key) is written by some tests; they may do so only inside the project's
// throwaway Wine prefix, which scripts/wine-prefix.sh marks with a file on its drive C:.
// The check runs in the test process itself, through the Windows file system.

// The marker file of the test prefix.
inline constexpr const char* kTestPrefixMarker = "C:\\reset-pending-update-test-prefix";

// True in a process that Wine runs (its ntdll exports wine_get_version).
bool UnderWine();

// True under Wine with `marker` present as a file.
bool InTestPrefix(const char* marker = kTestPrefixMarker);

// For tests that write that ground, first thing: anywhere else it ends the test program
// at once with the reason and exit code 3, before any test or clean-up can touch it.
void RequireTestPrefix(const char* marker = kTestPrefixMarker);
