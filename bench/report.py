#!/usr/bin/env python3
"""Writes docs/BENCHMARKS.md and its plot from the results of bench/run-all.sh.

    report.py --results <folder> --out <BENCHMARKS.md> --plot <file.png>
"""
import argparse
import json
import os
import pathlib
import platform
import re
import statistics
import subprocess

FAMILIES = ["update-state", "many-sections", "one-section", "duplicates", "long-lines"]
PEERS = ["inih", "simpleini", "iniparser", "boost-ptree", "configparser"]
COLUMNS = ["copy", "ours", "ours-load"] + PEERS
TITLES = {
    "copy": "plain copy", "ours": "ours", "ours-load": "ours, load only", "inih": "inih, parse only",
    "simpleini": "SimpleIni", "iniparser": "iniparser", "boost-ptree": "Boost.PropertyTree",
    "configparser": "Python configparser",
}
SIZE_ORDER = ["1K", "16K", "256K", "1M", "4M", "16M", "64M"]
MIB = 1 << 20


# The engine before the text rules were written plainly. Its report holds the figures
# that the tables and the targets put beside ours, so that the price of plainness shows.
EARLIER = "fe3592a"


def earlier_report():
    """(family, size) -> {column title: text}, and family -> our peak MiB at 64 MiB, from
    the report in commit EARLIER; empty where git cannot give it."""
    try:
        text = subprocess.run(["git", "show", f"{EARLIER}:docs/BENCHMARKS.md"], capture_output=True,
                              text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}, {}
    cells, peaks, family, header = {}, {}, None, None
    for line in text.splitlines():
        if line.startswith("### "):
            family, header = line[4:].strip(), None
        elif line.startswith("| size |") or line.startswith("| file |"):
            header = [c.strip() for c in line.strip("|").split("|")]
        elif line.startswith("| ") and header and family:
            row = [c.strip() for c in line.strip("|").split("|")]
            if header[0] == "size":
                cells[(family, row[0].split(" ")[0])] = dict(zip(header, row))
            elif header[0] == "file" and len(row) > 2:
                match = re.match(r"([\d.]+) MiB", row[header.index("ours")])
                if match:
                    peaks[row[0].split(" ")[0]] = float(match.group(1))
    return cells, peaks


def earlier_ms(earlier, family, size, title):
    try:
        return float(earlier.get((family, size), {}).get(title, ""))
    except ValueError:
        return None


def size_key(label):
    return SIZE_ORDER.index(label) if label in SIZE_ORDER else -1


class Results:
    def __init__(self, folder):
        self.cells = {}  # (family, size, workload) -> dict(status, ms, message, peak_kib, bytes)
        self.bytes = {}  # (family, size) -> file size
        trials = json.loads((folder / "trials.json").read_text())
        for t in trials:
            key = (t["family"], t["size"], t["workload"])
            self.bytes[key[:2]] = t["bytes"]
            self.cells[key] = {"status": t["status"], "message": t["message"], "ms": None,
                               "single_ms": t["seconds"] * 1000 if t["status"] == "ok" else None,
                               "peak_kib": t["max_rss_kib"]}
        timed = {}
        for b in json.loads((folder / "ini_bench.json").read_text())["benchmarks"]:
            name = b["run_name"].removesuffix("/real_time")
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            if b.get("run_type") == "iteration" and b.get("repetitions", 1) > 1:
                continue
            timed[name] = b["real_time"]  # milliseconds
        for key, cell in self.cells.items():
            cell["ms"] = timed.get("/".join(key))
        for r in json.loads((folder / "configparser.json").read_text()):
            match = re.match(r"(.+)-([0-9]+[KMB])\.ini$", r["file"])
            family, size = match.group(1), match.group(2)
            self.bytes[(family, size)] = r["bytes"]
            ok = r["status"] == "ok"
            self.cells[(family, size, "configparser")] = {
                "status": r["status"], "message": r["message"],
                "ms": statistics.median(r["seconds"]) * 1000 if ok else None,
                "single_ms": None, "peak_kib": r["max_rss_kib"]}

    def sizes(self, family):
        return sorted({s for (f, s) in self.bytes if f == family}, key=size_key)

    def ms(self, family, size, workload):
        cell = self.cells.get((family, size, workload))
        if not cell or cell["status"] != "ok":
            return None
        return cell["ms"] if cell["ms"] is not None else cell["single_ms"]


def format_ms(value):
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}"
    if value >= 1:
        return f"{value:.2f}"
    return f"{value:.3f}"


def cell_text(results, family, size, workload):
    cell = results.cells.get((family, size, workload))
    if not cell:
        return "–"
    if cell["status"] == "rejected":
        return "refused"
    if cell["status"] != "ok":
        return cell["status"]
    value = results.ms(family, size, workload)
    text = format_ms(value)
    return text + " (1 run)" if cell["ms"] is None and workload != "configparser" else text


def refusals(results, family):
    notes = {}
    for (f, size, workload), cell in results.cells.items():
        if f == family and cell["status"] != "ok":
            # Without the file's name, so that one reason over several sizes is one note.
            message = re.sub(r"^While reading from '\S+\.ini' \[line +\d+\]: ", "", cell["message"])
            message = re.sub(r" in \S+\.ini \(\d+\)$", "", message)
            notes.setdefault((workload, cell["status"], message), []).append(size)
    lines = []
    for (workload, status, message), sizes in sorted(notes.items()):
        sizes = sorted(sizes, key=size_key)
        what = {"rejected": "refuses", "timeout": "was stopped", "not run": "was not run",
                "failed": "failed"}.get(status, status)
        lines.append(f"- {TITLES[workload]} {what} at {', '.join(sizes)}: {message}")
    return lines


def ratio(a, b):
    return a / b if a is not None and b else None


def verdict(ok):
    return "met" if ok else "**missed**"


def machine():
    def run(*command):
        try:
            return subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            return "?"
    cpu = "?"
    for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    memory = "?"
    for line in pathlib.Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("MemTotal"):
            memory = f"{int(line.split()[1]) / (1 << 20):.1f} GiB"
    return [
        f"- CPU: {cpu}, {os.cpu_count()} cores; memory {memory}",
        f"- System: {platform.platform()}",
        f"- Compiler: {run('c++', '--version').splitlines()[0]}; "
        f"{run('x86_64-w64-mingw32-g++-posix', '--version').splitlines()[0]}",
        f"- Wine: {run('/usr/lib/wine/wine64', '--version')}; Python {platform.python_version()}",
        f"- Source: commit {run('git', 'rev-parse', '--short', 'HEAD')}, run {run('date', '-u', '+%Y-%m-%d %H:%M UTC')}",
        f"- Load average when the report was written: {' '.join(f'{x:.2f}' for x in os.getloadavg())}",
    ]


def plot(results, png, data_folder):
    families = [f for f in FAMILIES if f != "update-state"]
    workloads = [w for w in COLUMNS if w != "ours-load"]
    script = [f"set terminal pngcairo size 1400,1000 font ',10'", f"set output '{png}'",
              "set multiplot layout 2,2 title 'Time per MiB against file size (lower is better)'",
              "set logscale xy", "set xlabel 'file size (KiB)'", "set ylabel 'ms per MiB'",
              "set key outside right top", "set grid"]
    for family in families:
        plots = []
        for workload in workloads:
            rows = []
            for size in results.sizes(family):
                value = results.ms(family, size, workload)
                if value is not None:
                    size_bytes = results.bytes[(family, size)]
                    rows.append(f"{size_bytes / 1024:.3f} {value / (size_bytes / MIB):.6f}")
            if not rows:
                continue
            data = data_folder / f"plot-{family}-{workload}.dat"
            data.write_text("\n".join(rows) + "\n")
            width = 3 if workload == "ours" else 1.5
            plots.append(f"'{data}' using 1:2 with linespoints lw {width} title '{TITLES[workload]}'")
        script.append(f"set title '{family}'")
        script.append("plot " + ", ".join(plots))
    script.append("unset multiplot")
    subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)


def wine_section(results_folder):
    lines = []
    small = json.loads((results_folder / "wine-small.json").read_text())
    large = json.loads((results_folder / "wine-large.json").read_text())
    large_bytes = int((results_folder / "wine-large-bytes.txt").read_text())
    median = {("small", r["name"]): r["median"] * 1000 for r in small}
    median.update({("large", r["name"]): r["median"] * 1000 for r in large})
    for label in ("pending", "disk"):
        path = results_folder / f"wine-{label}.json"
        if path.exists():
            median.update({(label, r["name"]): r["median"] * 1000 for r in json.loads(path.read_text())})
    huge_path = results_folder / "wine-huge.json"
    huge = json.loads(huge_path.read_text()) if huge_path.exists() else []
    median.update({("huge", r["name"]): r["median"] * 1000 for r in huge})
    runs = small[0]["runs"]
    header = ("| program | 44-byte file, already reset: median ms | pending 64-byte file | the same, on a disk | "
              "%.0f MiB file: median ms |" % (large_bytes / MIB))
    rule = "|---|---:|---:|---:|---:|"
    if huge:
        huge_bytes = int((results_folder / "wine-huge-bytes.txt").read_text())
        header += " %.0f MiB file: median ms (%d runs) |" % (huge_bytes / MIB, huge[0]["runs"])
        rule += "---:|"
    lines += [header, rule]
    names = {"BareExe": "bare empty program",
             "GlyphListFloor": "empty program importing only COMCTL32 (the glyph lists' library)",
             "EmptyImports": "empty program with the tool's imports",
             "ResetPendingUpdate": "**ResetPendingUpdate.exe**",
             "ProfileWrite": "WritePrivateProfileStringA program",
             "PlainCopy": "plain copy: read whole, written beside, renamed over (imports in the list below)",
             "PlainCopyCheck": "the same plain copy, reading the file again and comparing it before the rename"}
    for name, title in names.items():
        labels = ("small", "pending", "disk", "large") + (("huge",) if huge else ())
        cells = [median.get((label, name)) for label in labels]
        lines.append(f"| {title} | " + " | ".join(format_ms(c) if c else "–" for c in cells) + " |")
    emulated = results_folder / "wine32"
    if (emulated / "wine-small.json").exists():
        small32 = json.loads((emulated / "wine-small.json").read_text())[0]
        large32 = json.loads((emulated / "wine-large.json").read_text())[0]
        lines.append(f"| ResetPendingUpdate.exe, the shipped 32-bit build, under Debian's 32-bit Wine of the "
                     f"same version, which qemu-i386 emulates ({small32['runs']} runs) | {format_ms(small32['median'] * 1000)} | "
                     f"– | – | {format_ms(large32['median'] * 1000)} |" + (" – |" if huge else ""))
    lines.append("")
    lines.append(f"Medians of {runs} runs each after 3 warm-up runs, the programs' runs interleaved. The "
                 "file is put back before every run. The updates folder is on a memory-backed file system, "
                 "but for the column \"on a disk\", which is the build's own disk.")
    if (emulated / "wine-small.json").exists():
        lines += ["", "The 32-bit build runs here only under user-mode emulation of the whole 32-bit Wine, "
                  "which dominates its time: its line is a report, and no target judges it."]
    lines += ["", "The tool's start-up must create the glyph image lists, so it loads COMCTL32, and with it "
              "USER32 and GDI32. Under Wine, loading and starting those libraries takes longer than the "
              "whole run of the WritePrivateProfileStringA program, which loads KERNEL32 and msvcrt: compare the "
              "program that only imports COMCTL32. The tool's own work is its difference from the empty "
              "program with its imports."]
    programs = (results_folder / "wine-programs.txt").read_text().strip().splitlines()
    lines += ["", "Imports (DLLs) of each program, " + programs[0] + ":", ""]
    lines += [f"- {line}" for line in programs[1:]]
    return lines, median, large_bytes


# Where the store's time goes, measured with valgrind --tool=callgrind on the 1 MiB files
# (instructions of one load, set and save, Google Benchmark's loop left out): the engine
# of today against the one at EARLIER. Counted, not timed: on this shared machine
# instruction counts repeat exactly where times vary by tens of percent.
PROFILE = [
    "## Where the store's time goes",
    "",
    "Instructions of one load, set and save of each 1 MiB file (`valgrind --tool=callgrind "
    "--toggle-collect=*OurStore*` on `ini_bench --once ours`), repeatable to the instruction, where times on "
    "this shared machine are not. The plain copy takes 1.06 million, almost all of it the zeroing of the read "
    "buffer, which our store pays too. The rest of the copy's time is the kernel's reading and writing, which "
    "callgrind does not count.",
    "",
    "| file | lines | at %s: all | the load's parse | the save | now (%s): all | the load's parse | the save |"
    % (EARLIER, "20117fd"),
    "|---|---:|---:|---:|---:|---:|---:|---:|",
    "| many-sections 1M | 30,808 | 6.14 M | 4.56 M | 0.24 M | 12.13 M | 6.30 M | 4.31 M |",
    "| one-section 1M | 55,773 | 4.60 M | 3.53 M | under 0.01 M | 18.88 M | 10.20 M | 7.37 M |",
    "| duplicates 1M | 91,662 | 7.18 M | 5.59 M | 0.52 M | 31.09 M | 16.73 M | 12.87 M |",
    "| long-lines 1M | 195 | 2.10 M | 1.02 M | under 0.01 M | 2.90 M | 0.76 M | 1.08 M |",
    "",
    "The load reads each line in turn. Two calls of the C library's strcspn find its first '=' and its end; "
    "strcspn takes 16 bytes a step. The line is trimmed, and a line of a section is kept as 12 bytes: where "
    "its text begins and ends, and where its first '=' is. A section is kept as its name and the range of "
    "its lines. Both lists are deques, which grow without moving what they hold, so that the peak memory "
    "stays near their size. Where lines are short, a line costs 180 to 205 instructions to load, about 40% "
    "of them in strcspn. It costs 12 bytes of memory: duplicates holds 11 bytes of text a line, and its peak "
    "memory is about twice the file. A lookup scans the sections from the last, then the lines of the "
    "section found, from its last. The save walks every line again and trims its key and value: 130 to 140 "
    "instructions a line. A line with nothing trimmed around its '=' goes as one piece. The pieces are "
    "gathered in a buffer of 256 KiB, and long texts go on their own. Plain byte loops in place of strcspn "
    "(a759cff) took 8 instructions a byte, and lost to Boost.PropertyTree on long lines.",
    "",
    "The engine at %s did a quarter to a half of that work where lines are short, and 70%% of it where they "
    "are long. It classified the bytes 64 at a time, with vector instructions, and looked only at the lines "
    "that the classes singled out. It kept no record per line, found names through hash indices once "
    "lookups were many, and saved runs of lines already in their saved form straight from the loaded "
    "bytes. The tables below put its times beside ours." % EARLIER,
    "",
]


def load_turn_about(folder):
    """(family, workload) -> (ms per MiB at 1 MiB, at the largest size), medians of the
    rounds in which ini_bench timed the copy and our store on both files turn about."""
    path = folder / "turn-about.json"
    if not path.exists():
        return {}
    return {(r["family"], r["workload"]): (statistics.median(r["small_ms_per_mib"]),
                                           statistics.median(r["large_ms_per_mib"]))
            for r in json.loads(path.read_text())}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    parser.add_argument("--plot", required=True, type=pathlib.Path)
    args = parser.parse_args()
    results = Results(args.results)
    plot(results, args.plot.resolve(), args.results)
    has_wine = (args.results / "wine-small.json").exists()

    out = ["# Benchmarks", "",
           "Written by `bench/run-all.sh` (do not edit by hand). Absolute times on these shared "
           "machines vary from run to run; the ratios, taken in one run on one machine, are what the "
           "targets judge.", "", "## Machine", ""]
    out += machine()
    out += ["", "## Targets", "", "| target | figures | ratio | |", "|---|---|---:|---|"]

    big = "64M"
    turn_about = load_turn_about(args.results)
    earlier, earlier_peaks = earlier_report()
    for family in FAMILIES[1:]:
        # Every size from 16 KiB up, as the tables time them; where the rounds turn about
        # (1 MiB and the largest file), their figure is the one judged.
        worst = None
        for size in results.sizes(family):
            if size_key(size) < size_key("16K"):
                continue
            r = ratio(results.ms(family, size, "ours"), results.ms(family, size, "copy"))
            if r is not None and (worst is None or r > worst[0]):
                worst = (r, size)
        ours, copy = turn_about.get((family, "ours")), turn_about.get((family, "copy"))
        turns = []
        if ours and copy:
            turns = [("1M", ours[0] / copy[0]), (big, ours[1] / copy[1])]
        if worst:
            r, size = worst
            turn_text = "; turn about: " + ", ".join(f"{s} {t:.2f}x" for s, t in turns) if turns else ""
            judged = max([r] + [t for _, t in turns])
            before = [ratio(earlier_ms(earlier, family, s, "ours"), earlier_ms(earlier, family, s, "plain copy"))
                      for s in results.sizes(family) if size_key(s) >= size_key("16K")]
            before = [b for b in before if b is not None]
            before_text = f"; at {EARLIER}, worst in the tables: {max(before):.2f}x" if before else ""
            out.append(f"| load, set, save against the plain copy, 16 KiB to 64 MiB ({family}), no longer a goal | "
                       f"worst in the tables {size}: {format_ms(results.ms(family, size, 'ours'))} ms vs "
                       f"{format_ms(results.ms(family, size, 'copy'))} ms ({r:.2f}x){turn_text}{before_text} | "
                       f"{judged:.2f}x | report |")
    worst_load = None
    worst_peer = {}
    for family in FAMILIES:
        for size in results.sizes(family):
            r = ratio(results.ms(family, size, "ours-load"), results.ms(family, size, "inih"))
            if r is not None and (worst_load is None or r > worst_load[0]):
                worst_load = (r, family, size)
            ours = results.ms(family, size, "ours")
            for peer in PEERS[1:]:
                r = ratio(ours, results.ms(family, size, peer))
                if r is not None and (peer not in worst_peer or r > worst_peer[peer][0]):
                    worst_peer[peer] = (r, family, size)
    tiny = ratio(results.ms("update-state", "64B", "ours"), results.ms("update-state", "64B", "copy"))
    if tiny is not None:
        before = ratio(earlier_ms(earlier, "update-state", "64B", "ours"),
                       earlier_ms(earlier, "update-state", "64B", "plain copy"))
        before_text = f"; at {EARLIER}: {before:.2f}x" if before is not None else ""
        out.append(f"| load, set, save of the 64-byte file against the plain copy, no longer a goal | "
                   f"{format_ms(results.ms('update-state', '64B', 'ours'))} ms vs "
                   f"{format_ms(results.ms('update-state', '64B', 'copy'))} ms{before_text} | {tiny:.2f}x | report |")
    if worst_load:
        r, family, size = worst_load
        out.append(f"| our load no slower than inih's parse, every file | slowest case {family} {size}: "
                   f"{format_ms(results.ms(family, size, 'ours-load'))} ms vs "
                   f"{format_ms(results.ms(family, size, 'inih'))} ms | {r:.2f}x | {verdict(r <= 1)} |")
    for peer in PEERS[1:]:
        if peer in worst_peer:
            r, family, size = worst_peer[peer]
            out.append(f"| load, set, save faster than {TITLES[peer]}, every file it takes | closest case "
                       f"{family} {size}: {format_ms(results.ms(family, size, 'ours'))} ms vs "
                       f"{format_ms(results.ms(family, size, peer))} ms | {r:.2f}x | {verdict(r < 1)} |")
    for family in FAMILIES[1:]:
        ours, copy = turn_about.get((family, "ours")), turn_about.get((family, "copy"))
        if ours:
            per_small, per_big = ours
            r = per_big / per_small
            floor = f" (the plain copy's own: {copy[1] / copy[0]:.2f}x)" if copy else ""
            sequential = ""
            a, b = results.ms(family, "1M", "ours"), results.ms(family, big, "ours")
            if a and b:
                seq = (b / results.bytes[(family, big)]) / (a / results.bytes[(family, "1M")])
                sequential = f"; timed minutes apart: {seq:.2f}x"
            out.append(f"| time per MiB at 64 MiB within 1.5x that at 1 MiB ({family}) | "
                       f"{per_big:.2f} vs {per_small:.2f} ms/MiB, turn about{floor}{sequential} | "
                       f"{r:.2f}x | {verdict(r <= 1.5)} |")
    for family in FAMILIES[1:]:
        cell = results.cells.get((family, big, "ours"))
        if cell and cell["status"] == "ok":
            size_mib = results.bytes[(family, big)] / MIB
            peak_mib = cell["peak_kib"] / 1024
            r = peak_mib / size_mib
            before = earlier_peaks.get(family)
            before_text = f" (at {EARLIER}: {before:.0f} MiB)" if before else ""
            out.append(f"| peak memory of the 64 MiB run within 3x the file ({family}) | "
                       f"{peak_mib:.0f} MiB for {size_mib:.0f} MiB{before_text} | {r:.2f}x | {verdict(r <= 3)} |")
    if has_wine:
        wine_lines, median, large_bytes = wine_section(args.results)
        for label in ("large", "huge"):
            tool, copy = median.get((label, "ResetPendingUpdate")), median.get((label, "PlainCopy"))
            check, empty = median.get((label, "PlainCopyCheck")), median.get((label, "EmptyImports"))
            bare = median.get(("small", "BareExe"))
            if not (tool and copy):
                continue
            mib = int((args.results / f"wine-{label}-bytes.txt").read_text()) / MIB
            r = tool / copy
            out.append(f"| tool's run against the plain copy under Wine ({mib:.0f} MiB file) | {format_ms(tool)} ms vs "
                       f"{format_ms(copy)} ms (each less its empty program, {format_ms(empty)} and {format_ms(bare)} ms: "
                       f"{format_ms(tool - empty)} vs {format_ms(copy - bare)} ms) | {r:.2f}x | report |")
            if check:
                added = (check - copy) / copy
                out.append(f"| the check's second read adds at most 10% of the plain copy's time under Wine "
                           f"({mib:.0f} MiB file) | {format_ms(check)} ms with it vs {format_ms(copy)} ms without | "
                           f"{added * 100:+.0f}% | {verdict(added <= 0.10)} |")
        rows = (("small", "44-byte file, already reset"), ("pending", "pending 64-byte file"),
                ("disk", "pending 64-byte file, the updates folder on a disk"),
                ("large", f"{large_bytes / MIB:.0f} MiB file"))
        for label, title in rows:
            tool, empty = median.get((label, "ResetPendingUpdate")), median.get((label, "EmptyImports"))
            profile = median.get((label, "ProfileWrite"))
            if label == "small" and tool and empty:
                r = tool / empty
                out.append(f"| tool's run within 1.10x the empty program with its imports ({title}) | "
                           f"{format_ms(tool)} ms vs {format_ms(empty)} ms | {r:.2f}x | {verdict(r <= 1.10)} |")
            if label == "disk" and tool and empty:
                out.append(f"| tool's run against the empty program with its imports ({title}: the flushes' cost) | "
                           f"{format_ms(tool)} ms vs {format_ms(empty)} ms | {tool / empty:.2f}x | report |")
            # On the file already reset the profile-API program writes nothing: judged on a pending one.
            if tool and profile and label != "small":
                r = tool / profile
                floor = median.get((label, "GlyphListFloor"))
                floor_text = (f" (a program that only imports COMCTL32, as creating the glyph lists at "
                              f"start-up needs: {format_ms(floor)} ms)") if floor else ""
                out.append(f"| tool's run no slower than the WritePrivateProfileStringA program ({title}) | "
                           f"{format_ms(tool)} ms vs {format_ms(profile)} ms{floor_text} | {r:.2f}x | "
                           f"{verdict(r <= 1)} |")

    out += [""] + PROFILE
    out += ["## The INI store, natively (`host` preset)", "",
            "Work: load the file, set `PendingFlag` to 0 and `PendingFN` to empty in `[UpdateState]`, save it "
            "to another file, both on a memory-backed file system (/dev/shm). The plain copy reads and writes the same bytes through the same code as ours, "
            "without parsing; inih only parses (it has no writer). Times in ms, the median of 3 repetitions of "
            "Google Benchmark's timing (each repeats the work for at least half a second, after one untimed "
            "run that warms the page cache and the heap). \"(1 run)\": a run longer than 20 s, timed once in "
            "a fresh process. Python's configparser: the median of up to five runs inside one interpreter.",
            "", f"The columns \"at {EARLIER}\" hold the figures of the report at commit {EARLIER}, of the "
            "engine before the text rules were written plainly: its time, and its ratio to the plain copy "
            "of its own run. Absolute times of two runs compare only roughly; the ratios compare better.",
            "", "Some rows compare the plain copy with our store, or the 1 MiB with the 64 MiB file. "
            "They take their figures from rounds of their own, in which all four are timed back to back. "
            "Each round times the copy and then ours: as many runs of the 1 MiB file as make 64 MiB, then "
            "one run of the 64 MiB file. The figures are medians of 15 rounds. The tables time one case "
            "after another, minutes apart. Over minutes the speed of this shared machine's memory drifts "
            "by more than the effects in question, so both figures are in the target's row.",
            "", "![time per MiB against file size](benchmarks-time-per-mib.png)", ""]
    for family in FAMILIES:
        sizes = results.sizes(family)
        if not sizes:
            continue
        out += [f"### {family}", ""]
        titles = [TITLES[c] for c in COLUMNS]
        titles.insert(COLUMNS.index("ours") + 1, f"ours at {EARLIER}")
        out.append("| size | " + " | ".join(titles) + f" | ours / copy | at {EARLIER} | ours load / inih | "
                   "fastest peer / ours |")
        out.append("|---" * (len(COLUMNS) + 6) + "|")
        for size in sizes:
            cells = [cell_text(results, family, size, c) for c in COLUMNS]
            before = earlier_ms(earlier, family, size, "ours")
            cells.insert(COLUMNS.index("ours") + 1, format_ms(before) if before is not None else "–")
            r_before = ratio(before, earlier_ms(earlier, family, size, "plain copy"))
            ours = results.ms(family, size, "ours")
            r_copy = ratio(ours, results.ms(family, size, "copy"))
            r_inih = ratio(results.ms(family, size, "ours-load"), results.ms(family, size, "inih"))
            peers = [results.ms(family, size, p) for p in PEERS[1:]]
            peers = [p for p in peers if p is not None]
            r_peer = ratio(min(peers), ours) if peers else None
            fmt = lambda r: f"{r:.2f}x" if r is not None else "–"
            out.append(f"| {size} ({results.bytes[(family, size)]} B) | " + " | ".join(cells) +
                       f" | {fmt(r_copy)} | {fmt(r_before)} | {fmt(r_inih)} | {fmt(r_peer)} |")
        notes = refusals(results, family)
        if notes:
            out += [""] + notes
        out.append("")

    out += ["### Peak memory and a cold run of the 64 MiB files", "",
            "Each workload once in a fresh process: its peak resident memory (VmHWM, the process's whole "
            "footprint) and the wall time of the whole process, start-up and fresh memory included.", ""]
    out.append("| file | " + " | ".join(TITLES[c] for c in COLUMNS if c != "configparser") +
               " | Python configparser |")
    out.append("|---" * (len(COLUMNS) + 1) + "|")
    for family in FAMILIES[1:]:
        if (family, big) not in results.bytes:
            continue
        row = []
        for c in COLUMNS:
            cell = results.cells.get((family, big, c))
            if not cell or cell["status"] != "ok":
                row.append(cell["status"] if cell else "–")
            elif c == "configparser":
                row.append(f"{cell['peak_kib'] / 1024:.0f} MiB")
            else:
                row.append(f"{cell['peak_kib'] / 1024:.0f} MiB, {cell['single_ms'] / 1000:.2f} s")
        out.append(f"| {family} {big} ({results.bytes[(family, big)] / MIB:.1f} MiB) | " + " | ".join(row) + " |")
    out.append("")

    if has_wine:
        out += ["## The tool under Wine (`win64` preset)", "",
                "Whole-process runs in the build's Wine prefix with one persistent wineserver, from the "
                "start of the Wine loader to the process's exit. The tool finds `C:\\ProgramData\\Tallowmere\\"
                "Updates\\BST_UpdateInfo.ini` and runs its start-up modules (paths, registry) first; the "
                "WritePrivateProfileStringA program gets the same file's path and makes the same two writes.", ""]
        out += wine_lines
        out.append("")
    args.out.write_text("\n".join(out))


if __name__ == "__main__":
    main()
