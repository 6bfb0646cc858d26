#include "tests/support/InvisibleStation.h"

InvisibleStation MakeInvisibleStation(std::string& failedCall) {
  static unsigned serial = 0;
  InvisibleStation made;
  const std::string name =
      "ResetPendingUpdateTest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
  made.station.reset(CreateWindowStationA(name.c_str(), 0, WINSTA_ALL_ACCESS, nullptr));
  if (!made.station) {
    failedCall = "CreateWindowStationA(" + name + ")";
    return made;
  }
  // A station is made empty, and Windows starts no program on a desktop that does not
  // exist; a desktop is made in the station of the calling process, so this process
  // moves there for a moment.
  HWINSTA own = GetProcessWindowStation();
  if (!SetProcessWindowStation(made.station.get())) {
    failedCall = "SetProcessWindowStation(" + name + ")";
    return made;
  }
  made.desktop.reset(CreateDesktopA("Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr));
  const DWORD desktopError = GetLastError();
  SetProcessWindowStation(own);
  if (!made.desktop) {
    failedCall = "CreateDesktopA(Default)";
    SetLastError(desktopError);
  }
  made.desktopPath = name + "\\Default";
  return made;
}
