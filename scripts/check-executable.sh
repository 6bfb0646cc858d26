#!/usr/bin/env bash
# Checks a built Windows executable the way a user's machine will meet it: it imports
# Windows system DLLs only (no libstdc++, libgcc or winpthread DLLs beside it), it is a
# GUI-subsystem program, and it embeds a manifest asking for no elevation and a
# VERSIONINFO resource.   usage: check-executable.sh <objdump> <program.exe>
set -eu
objdump="$1"
exe="$2"
status=0
headers="$("$objdump" -p "$exe")"

system_dlls='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|COMCTL32|msvcrt|ole32|OLEAUT32|SHLWAPI|COMDLG32|UxTheme)\.dll$'
# DLL names compare without case: i686 import libraries name COMCTL32.DLL in capitals.
shopt -s nocasematch
while read -r dll; do
  if ! [[ "$dll" =~ $system_dlls ]]; then
    echo "FAIL: $exe imports $dll, which is not a Windows system DLL"
    status=1
  fi
done < <(grep "DLL Name:" <<<"$headers" | awk '{print $3}')
shopt -u nocasematch

grep -q "Subsystem.*(Windows GUI)" <<<"$headers" || { echo "FAIL: $exe is not a GUI-subsystem program"; status=1; }

grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$(strings "$exe")" ||
  { echo "FAIL: $exe has no asInvoker manifest"; status=1; }
# Resource strings of VERSIONINFO are UTF-16.
strings -el "$exe" | grep -qx 'VS_VERSION_INFO' || { echo "FAIL: $exe has no VERSIONINFO"; status=1; }

[ $status -eq 0 ] && echo "ok: $exe"
exit $status
