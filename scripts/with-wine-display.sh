#!/usr/bin/env bash
# Runs a command with a private X display (Xvfb) and one persistent wineserver for the
# given prefix, and stops both afterwards.   usage: with-wine-display.sh <prefix> <cmd...>
# The display must exist before the prefix's first Wine process of a session: a Wine
# desktop that started without one never shows a window later.
set -eu
here="$(dirname "$(realpath "$0")")"
prefix="$(realpath -m "$1")"
shift

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

. "$here/wine-prefix.sh" "$prefix"
wineserver -k 2>/dev/null || true
wineserver -p
# Boot the prefix's services now, with their output going nowhere: started by the first
# test instead, they would inherit CTest's output pipe and keep it open after the test.
"$WINELOADER" wineboot </dev/null >/dev/null 2>&1

cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
"$@"
