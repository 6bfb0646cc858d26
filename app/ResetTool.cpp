#include "app/ResetTool.h"

#include "update/UpdateState.h"

std::string UpdateStateFile;

void ResetPendingUpdate() {
  const std::string folder = GetUpdatesFolder();
  UpdateStateFile = folder;
  if (UpdateStateFile.empty()) return;
  UpdateStateFile += kUpdateStateFileName;  // the folder ends in a backslash
  WritePendingUpdateState(UpdateStateFile, 0, "");
}
