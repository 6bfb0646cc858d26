#!/usr/bin/env bash
# Whole-process runs under Wine: ResetPendingUpdate.exe against a program with the same
# imports that does nothing, a bare empty program, and the same edit made with
# WritePrivateProfileStringA; on the 44-byte update-state file and on a large one. One
# Wine prefix (the build's own), one persistent wineserver for all runs, runs of the
# programs interleaved, medians compared. With --tool-only, the tool alone (the 32-bit
# build, whose emulated Wine would make the comparison programs' runs take long and say
# nothing new).
# On the large files, a plain copy of the file (read whole, written beside it and renamed
# over it) is the floor, run once as it is and once with the byte-for-byte check that the
# tool's save makes before it replaces the file.
#   usage: bench/wine-bench.sh [--tool-only] <Windows build folder> <large ini file>
#          <output folder> [runs] [huge ini file]
set -eu
here="$(dirname "$(realpath "$0")")"
tool_only=false
[ "$1" = --tool-only ] && { tool_only=true; shift; }
build="$(realpath "$1")"
large="$(realpath "$2")"
out="$(realpath -m "$3")"
runs="${4:-40}"
huge="${5:+$(realpath "$5")}"
mkdir -p "$out"

. "$here/../scripts/wine-env.sh" "$build"
unset DISPLAY  # the tool shows no window; no X server is needed or wanted here
wineserver -k 2>/dev/null || true
wineserver -p

tool="$build/app/ResetPendingUpdate.exe"
empty="$build/bench/wine/EmptyImports.exe"
bare="$build/bench/wine/BareExe.exe"
glyphs="$build/bench/wine/GlyphListFloor.exe"
profile="$build/bench/wine/ProfileWrite.exe"
copy="$build/bench/wine/PlainCopy.exe"
folder="$WINEPREFIX/drive_c/ProgramData/Tallowmere/Updates"
target="$folder/BST_UpdateInfo.ini"
# The updates folder on a memory-backed file system for the runs, as the native
# benchmarks' files are: putting 16 MiB back before every run would otherwise leave the
# disk writing it back during the next runs.
scratch="$(mktemp -d /dev/shm/wine-bench.XXXXXX)"
rm -rf "$folder"
mkdir -p "$(dirname "$folder")"
ln -s "$scratch" "$folder"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -f "$folder"
  mkdir -p "$folder"
  rm -rf "$scratch"
}
trap cleanup EXIT

small="$out/update-state-44B.ini"
printf '[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n' >"$small"

# Each program must really make the edit: from a pending record to a cleared one.
check_edit() {
  local name="$1"
  shift
  printf '[UpdateState]\r\nPendingFlag=1\r\nPendingFN=BST_Update_5.2.1.exe\r\n\r\n' >"$target"
  "${wine_start[@]}" "$WINELOADER" "$@"
  if ! tr -d '\r' <"$target" | grep -qx 'PendingFlag=0' || ! tr -d '\r' <"$target" | grep -qx 'PendingFN='; then
    echo "$name did not clear the pending update record" >&2
    exit 1
  fi
}
small_programs=("$bare" "$glyphs" "$empty" "$tool" "$profile")
large_programs=("$empty" "$tool" "$profile" "$copy" "check:$copy")
huge_programs=("$empty" "$tool" "$copy" "check:$copy")
if $tool_only; then
  small_programs=("$tool")
  large_programs=("$tool")
  huge_programs=("$tool")
fi

check_edit ResetPendingUpdate "$tool"
$tool_only || check_edit ProfileWrite "$profile"

# The programs' imports, for the report (the tool's alone says nothing new).
$tool_only || {
  echo "wine: $("$WINELOADER" --version)"
  for exe in "$tool" "$empty" "$bare" "$glyphs" "$profile" "$copy"; do
    echo "$(basename "$exe"): $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p' | tr '\n' ' ')"
  done
} >"$out/wine-programs.txt"

# The same starting bytes for every run: the file is put back before each one.
measure() {
  local label="$1" file="$2" count="$3"
  shift 3
  local commands=()
  for exe in "$@"; do
    case "$exe" in
      check:*) commands+=("$(basename "${exe#check:}" .exe)Check=$WINELOADER ${exe#check:} check $windows_target") ;;
      "$copy") commands+=("$(basename "$exe" .exe)=$WINELOADER $exe $windows_target") ;;
      *) commands+=("$(basename "$exe" .exe)=$WINELOADER $exe") ;;
    esac
  done
  "${wine_start[@]}" python3 "$here/interleaved_runs.py" --runs "$count" --warmup 3 --restore "$file" "$target" \
    --out "$out/wine-$label.json" "${commands[@]}"
}
# Forward slashes: the runner splits its commands as a shell would, eating backslashes.
windows_target='C:/ProgramData/Tallowmere/Updates/BST_UpdateInfo.ini'
measure small "$small" "$runs" "${small_programs[@]}"
# The 44-byte file is already reset, so the profile-API program writes nothing there. A
# pending record makes every program write.
pending="$out/update-state-pending.ini"
printf '[UpdateState]\r\nPendingFlag=1\r\nPendingFN=BST_Update_5.2.1.exe\r\n\r\n' >"$pending"
measure pending "$pending" "$runs" "${small_programs[@]}"
# The same pending file with the updates folder on a disk, where each flush waits for it.
if ! $tool_only; then
  disk="$build/wine-bench-disk"
  rm -rf "$disk" && mkdir -p "$disk"
  rm -f "$folder" && ln -s "$disk" "$folder"
  measure disk "$pending" "$runs" "$empty" "$tool" "$profile"
  rm -f "$folder" && ln -s "$scratch" "$folder"
  rm -rf "$disk"
  df -T "$build" | awk 'NR == 2 {print $2}' >"$out/wine-disk-type.txt"
fi
measure large "$large" "$runs" "${large_programs[@]}"
stat -c %s "$large" >"$out/wine-large-bytes.txt"
if [ -n "$huge" ]; then
  # As many runs as the others: the check's cost is a tenth of the copy's, and a median of
  # fewer runs wanders by more than that from one report to the next.
  measure huge "$huge" "$runs" "${huge_programs[@]}"
  stat -c %s "$huge" >"$out/wine-huge-bytes.txt"
fi
