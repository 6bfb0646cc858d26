#!/usr/bin/env python3
"""Times Python's configparser on the benchmark files: read, set the two keys, write.

    configparser_bench.py --files <dir> --out <results.json> [--timeout <s>]

Each file runs in a child process of its own (its peak memory is the child's), which
repeats the work until about half a second has passed (five runs at most) and reports
the time of each run, without the interpreter's start-up.
"""
import argparse
import configparser
import json
import pathlib
import subprocess
import sys
import time

EXIT_REJECTED = 3


def work(source, target):
    parser = configparser.ConfigParser(interpolation=None)
    with open(source, encoding="latin-1", newline="") as stream:
        parser.read_file(stream)
    if not parser.has_section("UpdateState"):
        parser.add_section("UpdateState")
    parser.set("UpdateState", "PendingFlag", "0")
    parser.set("UpdateState", "PendingFN", "")
    with open(target, "w", encoding="latin-1", newline="\r\n") as stream:
        parser.write(stream)


def run_once(source, target):
    times = []
    try:
        while len(times) < 5 and sum(times) < 0.5:
            start = time.perf_counter()
            work(source, target)
            times.append(time.perf_counter() - start)
    except configparser.Error as error:
        print(str(error).splitlines()[0])
        return EXIT_REJECTED
    print(json.dumps({"seconds": times, "peak_kib": peak_kib()}))
    return 0


def peak_kib():
    """This process's high-water mark since exec (the rusage of a child counts its
    parent's memory too)."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def measure(path, target, timeout):
    result = {"file": path.name, "bytes": path.stat().st_size, "status": "ok", "message": "",
              "seconds": [], "max_rss_kib": 0}
    try:
        done = subprocess.run([sys.executable, __file__, "--once", str(path), str(target)],
                              stdout=subprocess.PIPE, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        result.update(status="timeout", message=f"stopped after {timeout:.0f} s")
        return result
    output = done.stdout
    code = done.returncode
    if code == 0:
        report = json.loads(output)
        result["seconds"] = report["seconds"]
        result["max_rss_kib"] = report["peak_kib"]
    else:
        result["status"] = "rejected" if code == EXIT_REJECTED else "failed"
        result["message"] = output.strip()
    return result


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--once":
        return run_once(sys.argv[2], sys.argv[3])
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    parser.add_argument("--timeout", type=float, default=300)
    args = parser.parse_args()
    target = args.files.parent / "out-configparser.ini"
    files = sorted(args.files.glob("*.ini"))
    results = []
    for path in files:
        result = measure(path, target, args.timeout)
        results.append(result)
        print(f"{path.name}: {result['status']} {result['seconds']} {result['message']}", file=sys.stderr)
    args.out.write_text(json.dumps(results, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
