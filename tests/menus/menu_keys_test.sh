#!/usr/bin/env bash
# A keyboard user in themed (owner-drawn) menus: caption mnemonics, separators, short-cuts
# and the context-menu key, typed on the X display with xdotool into MenuKeysProbe.exe,
# whose printed events say what arrived.
# The items' strings keep their "&", and Wine matches it itself, before it would ask
# WM_MENUCHAR: a letter with several matches runs the first, and a disabled first match is
# selected and runs nothing. Windows matches no owner-drawn item itself and asks
# WM_MENUCHAR, whose answers (several select in turn, disabled ones are skipped) are
# tested in MenusTest.cpp.
#   usage: menu_keys_test.sh <build-folder> <MenuKeysProbe.exe>
# Runs on the display of the build's test session (CTest's wine_session fixture).
set -u
. "$(dirname "$(realpath "$0")")/../../scripts/wine-env.sh" "$1" || exit 1
wine_session_join || exit 1
probe="$2"
log="$(mktemp)"
"${wine_start[@]}" "$WINELOADER" "$probe" >"$log" 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -f "$log"' EXIT

failures=0
mark=0
# The lines printed since the row began (the probe's C runtime ends them with CR LF).
printed() { tail -n +"$((mark + 1))" "$log" | tr -d '\r'; }
# Waits up to ${2:-10} s for the line among those printed since the row began.
await() {
  for _ in $(seq "$((${2:-10} * 10))"); do
    printed | grep -qxF "$1" && return 0
    sleep 0.1
  done
  return 1
}
window=""
# Whether the last menu loop the probe entered is still running.
in_menu_loop() { grep -a 'menu loop' "$log" | tail -n 1 | tr -d '\r' | grep -qx 'menu loop entered'; }
begin_row() {
  row="$1"
  # Nothing of the last row may still be open.
  if in_menu_loop; then
    mark=$(wc -l <"$log")
    xdotool key --clearmodifiers Escape Escape Escape
    await "menu loop left" || echo "note [$row]: the last row's menu did not close"
  fi
  timeout 10 xdotool windowfocus --sync "$window"
  mark=$(wc -l <"$log")
}
# keys, then the line that must follow
step() {
  xdotool key --clearmodifiers $1
  if ! await "$2"; then
    echo "FAIL [$row] after '$1': no '$2'; printed since the row began:"
    printed | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}
# Waits until the probe has handled every key sent before: input is handled in order, and
# what a key posts (a menu's command) before the next key.
settle() {
  if in_menu_loop; then
    xdotool key --clearmodifiers Escape Escape Escape
    await "menu loop left" || return 1
  fi
  local marks
  marks=$(grep -ac '^mark' "$log")
  xdotool key --clearmodifiers F9
  for _ in $(seq 100); do
    [ "$(grep -ac '^mark' "$log")" -gt "$marks" ] && return 0
    sleep 0.1
  done
  return 1
}
unsettled() {
  echo "FAIL [$row]: the probe never answered the mark key"
  failures=$((failures + 1))
}
no_command() {
  settle || unsettled
  if printed | grep -q '^command'; then
    echo "FAIL [$row]: an item ran"
    failures=$((failures + 1))
  fi
}
# The line must have been printed exactly once since the row began.
once() {
  settle || unsettled
  local count
  count=$(printed | grep -cxF "$1")
  if [ "$count" -ne 1 ]; then
    echo "FAIL [$row]: '$1' printed $count times"
    failures=$((failures + 1))
  fi
}

await ready 60 || { echo "FAIL: the probe never showed its window"; exit 1; }
window="$(timeout 30 xdotool search --sync --name '^Menu keys$' | head -n 1)"
# Wine shows the window as focused before the X focus is on it; when the X focus comes,
# Wine takes it away and gives it back, and keys sent meanwhile are lost.
mark=$(wc -l <"$log")
xdotool windowfocus --sync "$window"
await focus 5 || true

begin_row "Alt+letter on the menu bar opens its menu"
step alt+v "popup &View"

begin_row "a letter with one match runs its item"
step alt+e "popup &Edit"
step c "command &Copy"

begin_row "a letter with several matches: Wine runs the first"
step alt+e "popup &Edit"
step p "command &Paste"

begin_row "a disabled first match: Wine selects it and runs nothing"
step alt+e "popup &Edit"
step d "select &Discard"
no_command

begin_row "\"&&\" is a literal ampersand, the mnemonic the letter after the single &"
step alt+e "popup &Edit"
step n "command R&&D &notes"

begin_row "a short-cut runs its item once, and a check item shows its new check"
step ctrl+g "command &Grid"
once "command &Grid"
step alt+v "popup &View"
step Down "checked &Grid"

begin_row "the short-cut of an item of the window's context menu"
step ctrl+x "command Cu&t"
once "command Cu&t"

begin_row "Shift+F10 opens the context menu inside the window"
step shift+F10 "popup context"
step Down "context inside"

# Last: Exit ends the probe.
begin_row "the separators are skipped: Alt+F, Down five times and Enter run Exit"
step alt+f "popup &File"
step "Down Down Down Down Down" "select E&xit"
step Return "command E&xit"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL [$row]: the probe still runs after Exit"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "all rows passed"
exit $((failures > 0))
