#!/usr/bin/env python3
"""The real tool on an update-state file that is not its alone, inside a build's Wine
prefix: many copies started at once on one file, and runs of the tool one after another
beside a program that adds keys to the same file through the Windows profile API
(tests/robustness/ProfileWriter.cpp), as the maker's application writes it. Then the same
program beside what a user would write instead of the tool: a program that resets the two
keys through the profile API. Prints the figures, and writes them as JSON for the
robustness report.

    tests/robustness/shared_file_e2e.py <build-folder> [--rounds 3] [--copies 8]
                                        [--keys 400] [--pause-ms 5] [--writer-rounds 2]
                                        [--json result.json]

Exit status 1 if a copy did not exit with 0, the file did not end reset with its other
records, or a temporary file was left; if in a round beside the writer every write of the
writer was refused, or no resetter (the tool, or the profile-API reset program) ran while
it wrote; if no run of the tool beside the writer exited with 0; or if the tool lost more
of the keys that the writer's profile-API calls reported written than it has runs beside
the writer (each run can lose at most one). Beside the writer a run may also give up, as
the tool does when the file keeps changing under it: exit 1 and an "Application Error"
box, which the script answers (tests/support/AnswerBoxes.exe) and counts; a run that
neither ends nor shows that box fails the check. Refused writes, and lost keys within that
bound, depend on timing: how many there are is a figure of the report (--writer-rounds
repeats the rounds beside the writer), not a pass or a fail.

Check: The file shared with another program (end to end)
Tried: Copies of the tool started together on one file, round after round. The tool run
again and again while another program adds 400 keys through WritePrivateProfileStringA,
one every 5 ms. A program that resets the two keys through the same API, run the same way.
Expected: Every copy exits with 0. The file ends reset with its other records, and nothing
is left behind. Beside the writer, the writer's writes go through, and runs of each
resetter do their work while it writes. The tool loses at most one key per run, in the
window the classic rename leaves. The report gives the refused writes and lost keys per
run of each resetter.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from kill_during_save import Prefix  # noqa: E402

WINDOWS_TARGET = "C:\\ProgramData\\Tallowmere\\Updates\\BST_UpdateInfo.ini"
OLD = (b"[Main]\r\nVersion=4.2\r\n\r\n[UpdateState]\r\nLastCheck=20261201\r\nPendingFlag=1\r\n"
       b"PendingFN=Brambleset-4.3-setup.exe\r\n\r\n")
RESET = OLD.replace(b"PendingFlag=1\r\nPendingFN=Brambleset-4.3-setup.exe\r\n", b"PendingFlag=0\r\nPendingFN=\r\n")
RUN_LIMIT_S = 120
BOX_AFTER_S = 10  # a run still going then is looked at for its error box


def answer_error_box(prefix):
    """Presses OK in the tool's "Application Error" box, if one is shown; True if it was."""
    answerer = os.path.join(prefix.build, "tests", "support", "AnswerBoxes.exe")
    return subprocess.run(prefix.command(answerer) + ["Application Error"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def run_tool(prefix):
    """The tool's exit code; "box" after a run that gave up with its error box (exit 1),
    "hung" for one that did neither."""
    process = prefix.start()
    try:
        return process.wait(BOX_AFTER_S)
    except subprocess.TimeoutExpired:
        pass
    deadline = time.monotonic() + RUN_LIMIT_S
    while time.monotonic() < deadline:
        if answer_error_box(prefix):
            try:
                return "box" if process.wait(30) == 1 else "hung"
            except subprocess.TimeoutExpired:
                break
        try:
            return process.wait(1)
        except subprocess.TimeoutExpired:
            pass
    process.kill()
    process.wait()
    return "hung"


def copies_at_once(prefix, rounds, copies):
    failures, codes = [], []
    for r in range(rounds):
        prefix.place(OLD)
        processes = [prefix.start() for _ in range(copies)]
        for p in processes:
            try:
                codes.append(p.wait(RUN_LIMIT_S))
            except subprocess.TimeoutExpired:
                p.kill()
                codes.append("hung")
        with open(prefix.target, "rb") as f:
            if f.read() != RESET:
                failures.append("round %d: the file is not exactly reset" % (r + 1))
        if prefix.temporaries():
            failures.append("round %d: left %s" % (r + 1, prefix.temporaries()))
    bad = [c for c in codes if c != 0]
    if bad:
        failures.append("exit codes other than 0: %s" % bad)
    return {"rounds": rounds, "copies": copies, "runs": len(codes), "nonzero_exits": len(bad)}, failures


def beside_writer(prefix, keys, pause_ms, resetter):
    """Runs `resetter` again and again while the profile-API writer adds its keys, then once
    more; gives the figures of the round."""
    prefix.place(OLD)
    writer = subprocess.Popen(prefix.command(os.path.join(prefix.build, "tests", "robustness", "ProfileWriter.exe"))
                              + ["add", WINDOWS_TARGET, str(keys), str(pause_ms)],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    codes = []
    started = time.monotonic()
    while writer.poll() is None:
        codes.append(resetter())
    beside_s = time.monotonic() - started
    out = writer.communicate()[0]
    codes.append(resetter())
    summary = re.search(r"written (\d+) refused (\d+)", out)
    refused = set(re.findall(r"refused (Key\d{4})", out))
    with open(prefix.target, "rb") as f:
        text = f.read()
    lost = [i for i in range(keys) if "Key%04d" % i not in refused and b"Key%04d=v%04d\r\n" % (i, i) not in text]
    beside = codes[:-1]
    return {
        "runs_beside": len(beside), "seconds_beside": beside_s,
        "written": int(summary.group(1)) if summary else 0, "refused": len(refused), "lost": len(lost),
        "exited_0_beside": len([c for c in beside if c == 0]),
        "nonzero_exits": len([c for c in codes if c != 0]), "gave_up": len([c for c in codes if c == "box"]),
        "hung": len([c for c in codes if c == "hung"]), "writer_finished": summary is not None,
        "other_records_kept": b"[Main]\r\nVersion=4.2\r\n" in text and b"LastCheck=20261201\r\n" in text,
        "reset_at_end": b"PendingFlag=0\r\nPendingFN=\r\n" in text,
    }


def rounds_beside_writer(prefix, args, resetter):
    """`args.writer_rounds` rounds of beside_writer, their figures added up, and the failures
    that do not depend on timing: what a round is there for, a writer that wrote beside runs
    of the resetter."""
    total, failures = {}, []
    for r in range(args.writer_rounds):
        figures = beside_writer(prefix, args.keys, args.pause_ms, resetter)
        if not figures["writer_finished"]:
            failures.append("round %d: the profile-API writer did not finish" % (r + 1))
        elif figures["written"] == 0:
            failures.append("round %d: every write of the profile-API writer was refused" % (r + 1))
        if figures["runs_beside"] == 0:
            failures.append("round %d: no run beside the writer" % (r + 1))
        for key, value in figures.items():
            total[key] = (total.get(key, True) and value) if isinstance(value, bool) else total.get(key, 0) + value
    total["seconds_beside"] = round(total["seconds_beside"], 1)
    total["refused_per_run"] = round(total["refused"] / max(1, total["runs_beside"]), 3)
    total["refused_per_round"] = round(total["refused"] / max(1, args.writer_rounds), 2)
    total["rounds"] = args.writer_rounds
    return total, failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--copies", type=int, default=8)
    parser.add_argument("--keys", type=int, default=400)
    parser.add_argument("--pause-ms", type=int, default=5)
    parser.add_argument("--writer-rounds", type=int, default=2)
    parser.add_argument("--json")
    args = parser.parse_args()

    failures = []
    with Prefix(args.build) as prefix:
        copies, failed = copies_at_once(prefix, args.rounds, args.copies)
        failures += failed
        print("copies at once:", copies, flush=True)

        tool, failed = rounds_beside_writer(prefix, args, lambda: run_tool(prefix))
        failures += ["the tool, " + f for f in failed]
        print("the tool beside the profile-API writer:", tool, flush=True)
        if not tool["other_records_kept"] or not tool["reset_at_end"]:
            failures.append("the tool: the file did not end reset with its other records")
        # A run gives up when the file changed under each of its tries; on a machine so
        # loaded that one run takes longer than the writer's pause from its load to its
        # check, many do (measured with seven builds on two cores: 4 of 20 runs, one or two
        # runs beside the writer a round), on a quiet one few. None doing its work while the
        # writer writes is a fault.
        if tool["exited_0_beside"] == 0:
            failures.append("the tool: every run beside the writer gave up or failed")
        # Each run reads the file, writes it and renames over it; a profile-API write that
        # falls between the check's handle closed and the rename done is lost (Wine has no
        # rename with POSIX semantics, so every run here leaves that window). The writer
        # writes once every pause and more, and the window is under 1.5 ms (shared_file_test
        # measures it), so a run loses at most one key; how often one is lost is a figure of
        # the report, over many rounds, not a pass or a fail of one round (measured: none lost in
        # 40 runs over 22 rounds on a loaded machine, and in 498 runs over 30 rounds on a quiet one).
        if tool["lost"] > tool["runs_beside"]:
            failures.append("more keys lost (%d) than runs of the tool beside the writer could lose" % tool["lost"])
        if tool["nonzero_exits"] != tool["gave_up"]:
            failures.append("%d runs of the tool neither exited with 0 nor gave up with its box"
                            % (tool["nonzero_exits"] - tool["gave_up"]))
        if prefix.temporaries():
            failures.append("left %s" % prefix.temporaries())

        reset_program = prefix.command(os.path.join(prefix.build, "tests", "robustness", "ProfileWriter.exe")) + [
            "reset", WINDOWS_TARGET]
        # What it loses and keeps is a figure of the report: the profile API checks nothing.
        profile, failed = rounds_beside_writer(
            prefix, args, lambda: subprocess.run(reset_program, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                                 timeout=RUN_LIMIT_S).returncode)
        failures += ["the profile-API reset program, " + f for f in failed]
        # Its runs beside the writer do their work: each of its two writes reported done.
        if profile["nonzero_exits"]:
            failures.append("the profile-API reset program: %d runs reported a write refused or failed"
                            % profile["nonzero_exits"])
        print("a profile-API reset program beside the same writer:", profile, flush=True)

    if args.json:
        with open(args.json, "w") as f:
            json.dump({"copies": copies, "tool": tool, "profile_api_reset": profile,
                       "keys": args.keys, "pause_ms": args.pause_ms, "writer_rounds": args.writer_rounds,
                       "failures": failures}, f, indent=1)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
