#!/usr/bin/env bash
# Runs every benchmark and writes docs/BENCHMARKS.md with its plot
# (docs/benchmarks-time-per-mib.png). Takes about 20 minutes.
#   usage: bench/run-all.sh [--quick]     (--quick: files up to 1 MiB, few runs; a check
#                                          of the script, not figures to commit)
# Build folders: build/host-bench, build/win64-bench and build/win32-bench
# (BENCH_HOST_BUILD, BENCH_WIN64_BUILD and BENCH_WIN32_BUILD override them).
set -eu
cd "$(dirname "$(realpath "$0")")/.."
quick=false
[ "${1:-}" = "--quick" ] && quick=true

scripts/install-deps.sh gnuplot-nox  # the report's plot

host="${BENCH_HOST_BUILD:-build/host-bench}"
win64="${BENCH_WIN64_BUILD:-build/win64-bench}"
win32="${BENCH_WIN32_BUILD:-build/win32-bench}"
cmake --preset host -B "$host" >/dev/null
cmake --build "$host" -j "$(nproc)" --target ini_bench
cmake --preset win64 -B "$win64" >/dev/null
cmake --build "$win64" -j "$(nproc)" --target ResetPendingUpdate EmptyImports BareExe GlyphListFloor ProfileWrite PlainCopy
cmake --preset win32 -B "$win32" >/dev/null
cmake --build "$win32" -j "$(nproc)" --target ResetPendingUpdate

results="$host/bench-results"
rm -rf "$results"
mkdir -p "$results"
# The generated files and every output on a memory-backed file system: on a shared
# machine the disk's journal would otherwise add stalls of milliseconds to the small files.
scratch="$(mktemp -d /dev/shm/ini-bench.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
if $quick; then
  sizes=(--max-size $((1 << 20)) --benchmark_min_time=0.05)
  wine_runs=5
  wine32_runs=2
  large="$scratch/files/many-sections-1M.ini"
  huge=""
else
  sizes=(--benchmark_min_time=0.5 --benchmark_repetitions=3)
  wine_runs=40
  wine32_runs=10
  large="$scratch/files/many-sections-16M.ini"
  huge="$scratch/files/many-sections-64M.ini"
fi
"$host/bench/ini_bench" --data "$scratch" --trials "$results/trials.json" "${sizes[@]}" \
  --turn-about "$results/turn-about.json" \
  --benchmark_out="$results/ini_bench.json" --benchmark_out_format=json
python3 bench/configparser_bench.py --files "$scratch/files" --out "$results/configparser.json"
bench/wine-bench.sh "$win64" "$large" "$results" "$wine_runs" $huge
# The shipped 32-bit tool under the 32-bit Wine that qemu-i386 emulates: reported, not
# judged (the emulation dominates its time).
bench/wine-bench.sh --tool-only "$win32" "$large" "$results/wine32" "$wine32_runs"
python3 bench/report.py --results "$results" --out docs/BENCHMARKS.md --plot docs/benchmarks-time-per-mib.png
echo "Wrote docs/BENCHMARKS.md"
