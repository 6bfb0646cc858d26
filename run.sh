#!/usr/bin/env bash
# Installs what is missing, builds the tool and runs it under Wine in a project-local
# prefix (build/run/wineprefix) seeded with a sample pending update; prints the
# update-state file before and after, and the tool's exit code.
set -eu
cd "$(dirname "$(realpath "$0")")"
scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target ResetPendingUpdate

. scripts/wine-prefix.sh build/run/wineprefix
updates="$WINEPREFIX/drive_c/ProgramData/Tallowmere/Updates"
mkdir -p "$updates"
printf '[Main]\r\nVersion=4.2\r\n\r\n[UpdateState]\r\nLastCheck=20261201\r\nPendingFlag=1\r\nPendingFN=Brambleset-4.3-setup.exe\r\n\r\n' \
  >"$updates/BST_UpdateInfo.ini"

echo "--- C:\\ProgramData\\Tallowmere\\Updates\\BST_UpdateInfo.ini before:"
cat "$updates/BST_UpdateInfo.ini"
status=0
"$WINELOADER" build/win64/app/ResetPendingUpdate.exe || status=$?
echo "--- after (exit code $status):"
cat "$updates/BST_UpdateInfo.ini"
wineserver -k 2>/dev/null || true
exit $status
