#!/usr/bin/env bash
# Installs what is missing, builds the tool and runs it under Wine in a project-local
# prefix (build/run/<preset>/wineprefix) seeded with a sample pending update; prints the
# update-state file before and after, and the tool's exit code.
#   usage: ./run.sh            the shipped 32-bit build, under the emulated 32-bit Wine
#          ./run.sh --win64    the 64-bit build, under the system's Wine
set -eu
cd "$(dirname "$(realpath "$0")")"
case "${1:-}" in
  "") preset=win32 ;;
  --win64) preset=win64 ;;
  *) echo "usage: ./run.sh [--win64]" >&2; exit 2 ;;
esac
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target ResetPendingUpdate

[ "$preset" = win32 ] && export WINELOADER="$(scripts/wine32-root.sh --loader)"
. scripts/wine-prefix.sh "build/run/$preset/wineprefix"
updates="$WINEPREFIX/drive_c/ProgramData/Tallowmere/Updates"
mkdir -p "$updates"
printf '[Main]\r\nVersion=4.2\r\n\r\n[UpdateState]\r\nLastCheck=20261201\r\nPendingFlag=1\r\nPendingFN=Brambleset-4.3-setup.exe\r\n\r\n' \
  >"$updates/BST_UpdateInfo.ini"

echo "--- C:\\ProgramData\\Tallowmere\\Updates\\BST_UpdateInfo.ini before:"
cat "$updates/BST_UpdateInfo.ini"
status=0
"${wine_start[@]}" "$WINELOADER" "build/$preset/app/ResetPendingUpdate.exe" || status=$?
echo "--- after (exit code $status):"
cat "$updates/BST_UpdateInfo.ini"
wineserver -k 2>/dev/null || true
exit $status
