#!/usr/bin/env bash
# Sourced: the Wine environment of one build's Windows tests. The build's prefix, loader
# and any further settings come from <build>/wine.env, which CMake writes (see
# cmake/ProjectOptions.cmake); the X display from the build's running test session
# (scripts/wine-session).   usage: . scripts/wine-env.sh <build-folder>

wine_build="$(realpath "$1")"
if [ ! -f "$wine_build/wine.env" ]; then
  echo "no $wine_build/wine.env: configure that build with CMake first" >&2
  return 1
fi
set -a
. "$wine_build/wine.env"
set +a
. "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh" "$WINEPREFIX"

# "<display> <Xvfb pid> <its start time>" of the build's session, while it runs.
wine_session_file="$wine_build/wine-session"

# The start time of a live process (field 22 of /proc/<pid>/stat), or nothing.
wine_process_start() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  set -- ${stat##*) }
  [ "$1" != Z ] && echo "${20}"
}

# Prints the display of the build's session if that session's Xvfb still serves it: a
# file left by a killed run names a server that is gone, and its process id may belong
# to another process by now (hence the start time).
wine_session_display() {
  local display pid started
  [ -f "$wine_session_file" ] || return 1
  read -r display pid started <"$wine_session_file" || return 1
  [ -n "$started" ] && [ "$(wine_process_start "$pid")" = "$started" ] || return 1
  [ -S "/tmp/.X11-unix/X${display#:}" ] || return 1
  echo "$display"
}

# Exports DISPLAY of the running session, or says why there is none.
wine_session_join() {
  local display
  if ! display="$(wine_session_display)"; then
    echo "no test display for $wine_build: Windows tests run through ctest, whose wine_session" \
         "fixture starts one (or under scripts/wine-session run $wine_build <command>)" >&2
    return 1
  fi
  export DISPLAY="$display"
}
