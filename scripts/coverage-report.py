#!/usr/bin/env python3
"""Writes docs/COVERAGE.md from gcovr's JSON of the two coverage builds (scripts/coverage).

A line counts as reached when a test reaches it on either side. The lines no test reaches
are grouped into blocks (unreached code lines with no reached code line between them);
each block takes its reason from the reasons file, whose entry names the file and a
snippet of the block's first line, so the entries survive code moving up and down. A block
without a reason is listed as such and makes the exit status 1; an entry that matches no
block is listed too, so stale reasons get pruned.
"""

import argparse
import json
import re
import sys
import time
import xml.etree.ElementTree as ET
from pathlib import Path

ROOMS = ["app", "update", "paths", "menus", "forms", "classlib", "registry", "runtime", "ini",
         "filereplace", "core", "handles"]
KINDS = {
    "wine": "unreachable under Wine",
    "windows": "Windows-only answer",
    "defensive": "defensive",
    "killed": "reached by killed processes only",
    "report": "reached by the long report runs only",
    "demo": "reached by the menu demo only",
    "unused": "part of a type's contract that nothing calls",
    "table": "one row of a fixed table",
}
SIDES = ["host", "win64"]


def normalise(text):
    return " ".join(text.split())


def load_side(path):
    """{file: {line: (count, branches_total, branches_reached)}} of one build."""
    data = json.loads(Path(path).read_text())
    files = {}
    for entry in data["files"]:
        lines = {}
        for line in entry["lines"]:
            if line.get("gcovr/noncode") or line.get("gcovr/excluded"):
                continue
            branches = line.get("branches", [])
            reached = sum(1 for b in branches if b["count"] > 0)
            number = line["line_number"]
            old = lines.get(number, (0, 0, 0))
            lines[number] = (old[0] + line["count"], max(old[1], len(branches)),
                             max(old[2], reached))
        files[entry["file"]] = lines
    return files


def parse_reasons(path):
    """Entries (file, snippet, kind, reason, source line) of the reasons file.

    A line without indentation names a file; an indented line under it reads
        `snippet of the block's first line` kind: reason
    Lines starting with # are comments."""
    entries = []
    current = None
    errors = []
    for number, raw in enumerate(Path(path).read_text().splitlines(), 1):
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        if not raw[0].isspace():
            current = raw.strip()
            continue
        match = re.match(r"\s+`([^`]+)`\s+(\w+):\s*(.+)$", raw)
        if not match or current is None or match.group(2) not in KINDS:
            errors.append(f"{path}:{number}: not `snippet` kind: reason (kinds: {', '.join(KINDS)})")
            continue
        entries.append({"file": current, "snippet": normalise(match.group(1)),
                        "kind": match.group(2), "reason": match.group(3).strip(),
                        "where": f"{path}:{number}", "used": False})
    return entries, errors


def room_of(file):
    return file.split("/", 1)[0]


def blocks_of(lines, reached):
    """Runs of unreached code lines with no reached code line between them."""
    blocks = []
    current = []
    for number in sorted(lines):
        if reached(number):
            if current:
                blocks.append(current)
            current = []
        else:
            current.append(number)
    if current:
        blocks.append(current)
    return blocks


def failed_tests(run_dir):
    failed = {}
    for side in SIDES:
        junit = Path(run_dir) / f"{side}-junit.xml"
        if not junit.exists():
            continue
        names = []
        for case in ET.parse(junit).getroot().iter("testcase"):
            if case.get("status") == "fail" or case.find("failure") is not None:
                names.append(case.get("name"))
        failed[side] = names
    return failed


def percent(part, whole):
    return f"{100.0 * part / whole:.1f} %" if whole else "–"


def figures(lines):
    code = len(lines)
    hit = sum(1 for v in lines.values() if v[0] > 0)
    branches = sum(v[1] for v in lines.values())
    taken = sum(v[2] for v in lines.values())
    return code, hit, branches, taken


def minutes_text(build_s, test_s):
    """The run's time in whole minutes, rounded up, as the page says it."""
    if not (build_s.isdigit() and test_s.isdigit()):
        return "? minutes"
    minutes = (int(build_s) + int(test_s)) // 60 + 1
    return "1 minute" if minutes == 1 else "%d minutes" % minutes


def intro(minutes):
    """The page's opening: what the run does, and how long it takes."""
    return [
        "`scripts/coverage` writes this page. It is not part of `./test.sh`, and takes about "
        f"{minutes} once its two builds exist. It builds two presets:\n",
        "- `host-coverage`: the portable core, natively;",
        "- `win64-coverage`: everything, cross-built with gcov counters and run under Wine.\n",
        "It runs the whole test suite of `host-coverage`, and that of `win64-coverage` without "
        "the `packaging` label. Those checks run no product code, and the reproducibility check "
        "would build the tool again.\n",
        "The page gives, per room, the lines and branches the tests reach. It lists every "
        "product line that no test reaches, with its reason from `scripts/coverage-reasons.txt`. "
        "An entry there names a file and a snippet of the unreached block's first line, so that "
        "it survives code moving. A block without a reason is listed under its own heading, and "
        "the script exits 1. After a reason is added, `scripts/coverage --report-only` rewrites "
        "this page from the counts already there. No figure here is a target: the list is what "
        "matters.\n",
    ]


def method():
    """How the counts are taken and read."""
    return [
        "How it is measured: GCC's gcov on both sides, unoptimised. That is `gcov` natively, "
        "and mingw-w64's `x86_64-w64-mingw32-gcov-posix` for Windows. The counts are read by "
        "gcovr, which leaves out the branches of exception throws and those the compiler made "
        "unreachable.\n",
        "Under Wine a program writes its `.gcda` counts to the build folder by their Unix "
        "names. Wine opens those from any drive, so no `GCOV_PREFIX` is needed. A program that "
        "ends through `ExitProcess`, as the run time does after a hardware fault, writes them "
        "first through `cmake/CoverageExit.cpp`. That file is linked into the coverage build "
        "only. A process that a test kills writes none.\n",
        "Lines count as reached when a test reaches them on either side. The host column has "
        "the portable rooms only.\n",
    ]


def kinds_list(kinds):
    """The heading's explanation of a row, and the kinds of reason the page uses."""
    return ["Each row is a block of unreached lines, with their count in brackets, its first "
            "line and the reason. The reasons are of these kinds:\n"] + \
        [f"- **{KINDS[k]}**" for k in kinds] + [""]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--win64", required=True)
    parser.add_argument("--reasons", required=True)
    parser.add_argument("--run-dir", required=True)
    parser.add_argument("--started", type=float, default=time.time())
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    sides = {"host": load_side(args.host), "win64": load_side(args.win64)}
    entries, errors = parse_reasons(args.reasons)
    run_dir = Path(args.run_dir)

    files = sorted(set(sides["host"]) | set(sides["win64"]))
    listed = []      # (file, block lines, head text, entry or None)
    per_room = {room: {"host": {}, "win64": {}, "union": {}} for room in ROOMS}
    for file in files:
        room = room_of(file)
        merged = {}
        for side in SIDES:
            lines = sides[side].get(file, {})
            per_room[room][side][file] = lines
            for number, value in lines.items():
                merged[number] = max(merged.get(number, 0), value[0])
        per_room[room]["union"][file] = merged
        source = Path(file).read_text(errors="replace").splitlines()
        for block in blocks_of(merged, lambda n: merged[n] > 0):
            head = source[block[0] - 1].strip() if block[0] <= len(source) else ""
            match = None
            for entry in entries:
                if entry["file"] == file and entry["snippet"] in normalise(head):
                    entry["used"] = True
                    match = match or entry
            listed.append((file, block, head, match))

    unexplained = [item for item in listed if item[3] is None]
    stale = [entry for entry in entries if not entry["used"]]

    commit_lines = (run_dir / "commit.txt").read_text().split("\n") if (run_dir / "commit.txt").exists() else ["?"]
    build_s, test_s = ((run_dir / "seconds.txt").read_text().split() + ["?", "?"])[:2] \
        if (run_dir / "seconds.txt").exists() else ("?", "?")
    report_s = int(time.time() - args.started)
    failed = failed_tests(run_dir)

    out = []
    out.append("# Coverage of the product code\n")
    out += intro(minutes_text(build_s, test_s))
    commit = commit_lines[0].strip()
    dirty = " " + commit_lines[1].strip() if len(commit_lines) > 1 and commit_lines[1].strip() else ""
    out.append(f"Measured at commit `{commit}`{dirty}. The run took {build_s} s to build both "
               f"coverage builds and {test_s} s to run the tests; the report {report_s} s.\n")
    out += method()
    stray = run_dir / "stray-gcda.txt"
    if stray.exists() and stray.read_text().strip():
        out.append(f"Counts written elsewhere than beside their objects, not read here: "
                   f"{len(stray.read_text().split())} files (`{stray}`).\n")
    for side, names in failed.items():
        if names:
            out.append(f"Tests that failed in this run ({side}): " + ", ".join(f"`{n}`" for n in names) +
                       ". What they reached before failing counts.\n")

    out.append("| room | host lines | host branches | win64 lines | win64 branches "
               "| lines reached | unreached lines (blocks) |")
    out.append("|---|---|---|---|---|---|---|")
    room_totals = {}
    for room in ROOMS:
        cells = [f"`{room}/`"]
        for side in SIDES:
            merged = {}
            for file, lines in per_room[room][side].items():
                for number, value in lines.items():
                    merged[(file, number)] = value
            code, hit, branches, taken = figures(merged)
            if code == 0:
                cells += ["–", "–"]
            else:
                cells += [f"{hit}/{code} ({percent(hit, code)})",
                          f"{taken}/{branches} ({percent(taken, branches)})"]
        union = [(f, n) for f, lines in per_room[room]["union"].items() for n, c in lines.items()]
        hit = sum(1 for f, n in union if per_room[room]["union"][f][n] > 0)
        blocks = [item for item in listed if room_of(item[0]) == room]
        cells.append(f"{hit}/{len(union)} ({percent(hit, len(union))})")
        cells.append(f"{len(union) - hit} ({len(blocks)})")
        room_totals[room] = blocks
        out.append("| " + " | ".join(cells) + " |")
    out.append("")

    def block_row(item):
        file, block, head, entry = item
        span = f"{block[0]}" if len(block) == 1 else f"{block[0]}–{block[-1]}"
        code = head if len(head) <= 70 else head[:67] + "..."
        code = code.replace("|", "\\|").replace("`", "'")
        why = f"**{KINDS[entry['kind']]}**: {entry['reason']}" if entry else "**no reason yet**"
        return f"| {span} ({len(block)}) | `{code}` | {why} |"

    if unexplained:
        out.append("## Unreached lines without a reason\n")
        out.append("Each needs a reason in `scripts/coverage-reasons.txt` or a test that reaches it.\n")
        out.append("| file | lines | first line |")
        out.append("|---|---|---|")
        for file, block, head, _ in unexplained:
            span = f"{block[0]}" if len(block) == 1 else f"{block[0]}–{block[-1]}"
            out.append(f"| `{file}` | {span} | `{head.replace('|', chr(92) + '|').replace('`', chr(39))}` |")
        out.append("")

    out.append("## Lines no test reaches, and why\n")
    out += kinds_list([k for k in KINDS if any(item[3] and item[3]["kind"] == k for item in listed)])
    for room in ROOMS:
        blocks = room_totals[room]
        if not blocks:
            continue
        out.append(f"### `{room}/`\n")
        current = None
        for item in blocks:
            if item[0] != current:
                if current is not None:
                    out.append("")
                current = item[0]
                out.append(f"`{current}`\n")
                out.append("| lines | first line | reason |")
                out.append("|---|---|---|")
            out.append(block_row(item))
        out.append("")

    if stale or errors:
        out.append("## Reasons that matched nothing\n")
        for entry in stale:
            out.append(f"- `{entry['file']}`: `{entry['snippet']}` ({entry['where']})")
        for error in errors:
            out.append(f"- {error}")
        out.append("")

    Path(args.output).write_text("\n".join(out) + "\n")
    for file, block, head, _ in unexplained:
        print(f"no reason: {file}:{block[0]}: {head}", file=sys.stderr)
    for entry in stale:
        print(f"stale reason: {entry['where']}: {entry['file']}: {entry['snippet']}", file=sys.stderr)
    for error in errors:
        print(error, file=sys.stderr)
    print(f"{args.output}: {len(listed)} unreached blocks, {len(unexplained)} without a reason",
          file=sys.stderr)
    return 1 if unexplained or errors else 0


if __name__ == "__main__":
    sys.exit(main())
