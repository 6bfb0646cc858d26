#!/usr/bin/env python3
"""Times whole-process runs of several commands, interleaved: run i of every command
comes before run i+1 of any, so that a change in the machine's load over the minutes of
a measurement falls on all commands alike (shared machines drift; a command measured
last would be judged by a busier or quieter machine than the first).

    interleaved_runs.py --runs N --warmup W [--restore SRC DST] --out results.json \
        NAME=COMMAND [NAME=COMMAND ...]

Before every run, --restore copies SRC over DST, so each run starts from the same bytes.
Each command must exit with code 0.
"""
import argparse
import json
import shlex
import shutil
import statistics
import subprocess
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--restore", nargs=2, metavar=("SRC", "DST"))
    parser.add_argument("--out", required=True)
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    commands = [(text.split("=", 1)[0], shlex.split(text.split("=", 1)[1])) for text in args.commands]
    times = {name: [] for name, _ in commands}
    for run in range(args.warmup + args.runs):
        for name, argv in commands:
            if args.restore:
                shutil.copyfile(*args.restore)
            start = time.perf_counter()
            result = subprocess.run(argv, stdin=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
            if result.returncode != 0:
                sys.exit(f"{name} exited with code {result.returncode}")
            if run >= args.warmup:
                times[name].append(elapsed)
    results = [{"name": name, "median": statistics.median(values), "min": min(values),
                "max": max(values), "runs": len(values), "times": values}
               for name, values in times.items()]
    for result in results:
        print(f"{result['name']}: median {result['median'] * 1000:.1f} ms over {result['runs']} runs",
              file=sys.stderr)
    with open(args.out, "w") as stream:
        json.dump(results, stream, indent=1)


if __name__ == "__main__":
    main()
