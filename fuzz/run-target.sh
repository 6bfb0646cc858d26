#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over its seed corpus, in a scratch corpus folder
# so that the committed seeds stay as they are. Prints libFuzzer's final figures; exits
# non-zero when the target found a fault (the input is then kept in <build>/findings).
#   usage: fuzz/run-target.sh <fuzz-build-folder> <target> <seconds>
set -eu
here="$(dirname "$(realpath "$0")")"
build="$(realpath "$1")"
name="$2"
seconds="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/findings"
dict=()
[ -f "$here/$name.dict" ] && dict=("-dict=$here/$name.dict")
"$build/fuzz_$name" "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/findings/$name-" "$scratch" "$here/corpus/$name"
