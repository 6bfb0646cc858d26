#pragma once
// The reset tool's one job: clear the pending-update record of the update-state file.

#include <string>

// Full path of this run's update-state file; empty when no updates folder was found.
extern std::string UpdateStateFile;

// The main procedure: finds the updates folder and sets "PendingFlag" to 0 and
// "PendingFN" to empty there. A failure to save escapes to the run time.
void ResetPendingUpdate();
