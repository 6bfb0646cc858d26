#!/usr/bin/env bash
# usage: repeat.sh <build> <runs> <label> <program> [args...]
# Runs the program <runs> times under the build's Wine session; prints a tally and keeps
# the output of every failed run in logs/<label>.<n>.
repo="$(realpath "$(dirname "$0")/../..")"
build=$1; runs=$2; label=$3; shift 3
mkdir -p logs
fails=0; declare -A why
for n in $(seq "$runs"); do
  out=$(timeout 120 "$repo/scripts/wine-run" "$build" "$@" 2>&1); rc=$?
  if [ $rc -ne 0 ] || ! grep -q "PASSED\|^done" <<<"$out"; then
    fails=$((fails+1)); echo "$out" >"logs/$label.$n"
    key="rc=$rc $(grep -aoE 'stack smashing|wine client error[^\n]{0,40}|Segmentation fault|segfault|Unhandled exception[^\n]{0,60}|page fault[^\n]{0,60}|qemu[^\n]{0,60}' <<<"$out" | head -1)"
    why[$key]=$(( ${why[$key]:-0} + 1 ))
  fi
done
echo "$label: runs $runs, failed $fails"
for k in "${!why[@]}"; do echo "  ${why[$k]} x $k"; done
