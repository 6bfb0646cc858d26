#!/usr/bin/env bash
# Sourced by the scripts that run Windows programs: sets the Wine environment for one
# project-local prefix and creates that prefix on first use.
#   usage: . scripts/wine-prefix.sh <prefix-folder>
# Drive E: of the prefix maps to <prefix-folder>-drive-e, for tests that start the tool
# from a second drive.

export WINEPREFIX="$(realpath -m "$1")"
export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG=-all
# No Mono or Gecko install prompt: under Xvfb it would wait for a click forever.
export WINEDLLOVERRIDES="mscoree,mshtml="

wine_prefix_ready() {
  [ -f "$WINEPREFIX/.ready" ]
}

wine_prefix_create() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if ! wine_prefix_ready; then
      rm -rf "$WINEPREFIX"
      "$WINELOADER" wineboot -i >/dev/null 2>&1
      # A crash must end the process, not open winedbg's dialog and wait.
      "$WINELOADER" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1
      "$WINELOADER" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /t REG_SZ /d 'false' /f >/dev/null 2>&1
      mkdir -p "$WINEPREFIX-drive-e"
      ln -sfn "$WINEPREFIX-drive-e" "$WINEPREFIX/dosdevices/e:"
      touch "$WINEPREFIX/.ready"
    fi
  ) 9>"$WINEPREFIX.lock"
}

wine_prefix_create
