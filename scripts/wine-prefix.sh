#!/usr/bin/env bash
# Sourced by the scripts that run Windows programs: sets the Wine environment for one
# project-local prefix and creates that prefix on first use.
#   usage: . scripts/wine-prefix.sh <prefix-folder>
# WINELOADER and WINESERVER, when set, name the Wine to use (default: the system's
# 64-bit one; the 32-bit one of scripts/wine32-root.sh is built on first use). Drive E:
# of the prefix maps to <prefix-folder>-drive-e, for tests that start the tool from a
# second drive.

export WINEPREFIX="$(realpath -m "$1")"
export WINELOADER="${WINELOADER:-/usr/lib/wine/wine64}"
export WINESERVER="${WINESERVER:-$(command -v wineserver)}"
export WINEDEBUG=-all

# What Wine programs start through: "${wine_start[@]}" "$WINELOADER" <program>. Debian's
# 64-bit Wine comes without Wine's preloader, which reserves the addresses Windows needs
# before anything else is mapped. The kernel puts the loader's brk heap (132 KiB when
# Wine maps its shared user data page at 0x7ffe0000) at a random page in the 1 GiB
# above the loader (0x7d000000), so about one start in 8000 finds that page taken and
# ends before the program's first instruction: Wine's "failed to map the shared user
# data: c0000018" (hidden by WINEDEBUG=-all), and CreateProcess fails with
# ERROR_INTERNAL_ERROR. Without address randomisation the heap starts right after the
# loader, far below; the programs Wine starts inherit the setting. A seccomp filter
# (Docker's default one) may forbid it: then the programs start as they are, and the
# rare failed start is back, which is said once. util-linux before 2.33 wants the
# architecture named.
wine_start=(setarch "$(uname -m)" -R)
if ! "${wine_start[@]}" true 2>/dev/null; then
  wine_start=()
  # Said once, not again by the scripts this one starts.
  if [ -z "${WINE_PREFIX_RANDOMISED_SAID:-}" ]; then
    echo "wine-prefix.sh: setarch cannot switch off address randomisation here; Wine starts with it, and a rare start fails (the comment in scripts/wine-prefix.sh says why)" >&2
    export WINE_PREFIX_RANDOMISED_SAID=1
  fi
fi
# No Mono or Gecko install prompt: under Xvfb it would wait for a click forever.
export WINEDLLOVERRIDES="mscoree,mshtml="

# C:\reset-pending-update-test-prefix: tests that write the product's folders, drive E:
# or its registry key look for it and refuse to run anywhere else.
wine_prefix_marker="$WINEPREFIX/drive_c/reset-pending-update-test-prefix"

# The 32-bit Wine's root (scripts/wine32-root.sh), built on first use; empty for others.
wine_prefix_wow64_root=""
if [ "$WINELOADER" = "$("$(dirname "${BASH_SOURCE[0]}")/wine32-root.sh" --loader)" ]; then
  wine_prefix_wow64_root="$("$(dirname "${BASH_SOURCE[0]}")/wine32-root.sh")"
fi

wine_prefix_ready() {
  [ -f "$WINEPREFIX/.ready" ] && [ -f "$wine_prefix_marker" ]
}

# The 32-bit Wine's prefix is a 64-bit one whose syswow64 holds the root's i386 DLLs
# before its first wineboot (or kernel32 is not found): Debian's 64-bit Wine has none.
wine_prefix_seed_wow64() {
  [ -n "$wine_prefix_wow64_root" ] || return 0
  mkdir -p "$WINEPREFIX/drive_c/windows/syswow64"
  cp "$wine_prefix_wow64_root"/usr/lib/i386-linux-gnu/wine/i386-windows/* \
    "$WINEPREFIX/drive_c/windows/syswow64/"
}

wine_prefix_create() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.ready" ]; then
      # Only a prefix these scripts began is made again: a folder with something in it
      # and without the marker may be someone's own prefix (a WINE_PREFIX set wrong).
      if [ -n "$(ls -A "$WINEPREFIX" 2>/dev/null)" ] && [ ! -f "$wine_prefix_marker" ]; then
        echo "wine-prefix.sh: $WINEPREFIX is not a test prefix (no $wine_prefix_marker); not touched" >&2
        exit 1
      fi
      rm -rf "$WINEPREFIX"
      mkdir -p "$WINEPREFIX/drive_c"
      echo "A throwaway Wine prefix of the ResetPendingUpdate tests." >"$wine_prefix_marker"
      wine_prefix_seed_wow64
      "${wine_start[@]}" "$WINELOADER" wineboot -i >/dev/null 2>&1
      # A crash must end the process, not open winedbg's dialog and wait; 32-bit
      # processes read the key from the registry's 32-bit view.
      for view in 64 32; do
        "${wine_start[@]}" "$WINELOADER" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
          /v Auto /t REG_SZ /d 1 /f /reg:$view >/dev/null 2>&1
        "${wine_start[@]}" "$WINELOADER" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
          /v Debugger /t REG_SZ /d 'false' /f /reg:$view >/dev/null 2>&1
      done
      mkdir -p "$WINEPREFIX-drive-e"
      ln -sfn "$WINEPREFIX-drive-e" "$WINEPREFIX/dosdevices/e:"
      touch "$WINEPREFIX/.ready"
    elif [ ! -f "$wine_prefix_marker" ]; then
      echo "wine-prefix.sh: $WINEPREFIX is not a test prefix (no $wine_prefix_marker); not used" >&2
      exit 1
    fi
  ) 9>"$WINEPREFIX.lock"
}

wine_prefix_ready || wine_prefix_create
