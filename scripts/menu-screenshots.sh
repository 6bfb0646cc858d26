#!/usr/bin/env bash
# Runs MenuDemo.exe on a private X display, opens each of its menus and saves a PNG of the
# screen with the menu open into docs/.   usage: menu-screenshots.sh [build folder]
# (default build/win64; the demo must be built there).
set -eu
root="$(dirname "$(realpath "$0")")/.."
root="$(realpath "$root")"

if [ "${1:-}" != "--on-display" ]; then
  build="$(realpath "${1:-$root/build/win64}")"
  exec "$root/scripts/wine-session" run "$build" \
    "$root/scripts/menu-screenshots.sh" --on-display "$build/menus/demo/MenuDemo.exe"
fi

exe="$2"
docs="$root/docs"
mkdir -p "$docs"
"$WINELOADER" "$exe" >/dev/null 2>&1 &
demo=$!
trap 'kill "$demo" 2>/dev/null || true' EXIT

window="$(timeout 60 xdotool search --sync --name '^Menu demo$' | head -n 1)"
# Without a window manager nobody gives the window the X focus: keys would go nowhere.
focus() { xdotool windowfocus --sync "$window"; sleep 0.5; }
# The popups open inside the window: the picture is the window's part of the screen.
shot() {
  sleep 1.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$docs/$1.png"
  echo "saved docs/$1.png"
}
close() { xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 0.5; }

focus
xdotool key F10 Down
shot menu-themed-file
close

focus
# The View menu, with the selection on the picked-out item (the separator is skipped).
xdotool key F10 Right Down
sleep 1
xdotool key Down Down Down
shot menu-themed-view
close

focus
xdotool key F3
sleep 1
xdotool key Down
shot menu-themed-popup
close

focus
xdotool key F2
sleep 1
xdotool key Down Down
shot menu-classic-rtl
close
