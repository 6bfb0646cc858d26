#!/usr/bin/env python3
"""Kills ResetPendingUpdate.exe at random moments while it saves a large update-state
file, many times, inside a build's Wine prefix, and checks after every kill that the file
holds either its old bytes or the new ones, never anything else.

    tests/robustness/kill_during_save.py <win64-build-folder> [--size-mib 64] [--kills 100]
                                         [--seed N] [--json result.json]

Half the kills fall at a uniformly random moment of a whole run (start-up included); the
other half wait for the save to begin (a temporary file appears, or the target changes)
and then strike at a random moment of the rest of the run. Temporary files a killed process leaves behind (<target>.<pid>-<n>-<n>.tmp)
are counted and then removed. Exit status 1 if any kill left the file in another state.

Check: Kills while saving (short run)
Tried: 12 kills of the tool saving a 16 MiB file (the long run is below).
Expected: The file holds its old or its new bytes.
"""

import argparse
import glob
import json
import os
import random
import signal
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
STATE_FILE = "BST_UpdateInfo.ini"
# The file scripts/wine-prefix.sh puts on drive C: of the prefixes it makes.
TEST_PREFIX_MARKER = os.path.join("drive_c", "reset-pending-update-test-prefix")


def require_test_prefix(prefix):
    """Before anything is written into `prefix` from outside Wine: anywhere but a test
    prefix of this project (marked by TEST_PREFIX_MARKER) the script ends at once, as
    the test programs do inside Wine (tests/support/TestPrefix.h)."""
    if not os.path.isabs(prefix) or not os.path.isfile(os.path.join(prefix, TEST_PREFIX_MARKER)):
        sys.stderr.write("Refused: this script writes C:\\ProgramData\\Tallowmere or drive E: of the "
                         "Wine prefix %s from outside Wine, and does so only inside the project's test "
                         "prefix (made by scripts/wine-prefix.sh, marked by %s). Run it through ctest.\n"
                         % (prefix or "(none named)", TEST_PREFIX_MARKER))
        sys.exit(3)


def old_text(size):
    """A saved-form INI text of about `size` bytes with a pending update recorded at its end,
    so that a torn write would differ from both versions only near the end."""
    parts, total, i = [], 0, 0
    while total < size:
        section = "[Package%05d]\r\n" % i
        lines = "".join("File%03d=C:\\Updates\\pkg%05d\\part%03d.bin;%08X\r\n" % (k, i, k, (i * 977 + k) & 0xFFFFFFFF)
                        for k in range(200))
        chunk = section + lines + "\r\n"
        parts.append(chunk)
        total += len(chunk)
        i += 1
    parts.append("[UpdateState]\r\nPendingFlag=1\r\nPendingFN=Brambleset-2.4.1.exe\r\n\r\n")
    return "".join(parts).encode("ascii")


def new_text(old):
    return old.replace(b"PendingFlag=1\r\nPendingFN=Brambleset-2.4.1.exe\r\n", b"PendingFlag=0\r\nPendingFN=\r\n")


class Prefix:
    """The build's test prefix, as its Wine environment names it (scripts/wine-env.sh);
    any other prefix is refused before anything is written (require_test_prefix).
    Runs inside the build's Wine session (CTest's wine_session fixture), whose persistent
    wineserver keeps each start of the tool short."""

    def __init__(self, build):
        self.build = os.path.realpath(build)
        self.prefix = subprocess.run(["bash", "-c", '. "$0/scripts/wine-env.sh" "$1" && printf %s "$WINEPREFIX"',
                                      REPO, self.build], check=True, capture_output=True, text=True).stdout
        require_test_prefix(self.prefix)
        self.tool = os.path.join(self.build, "app", "ResetPendingUpdate.exe")
        self.folder = os.path.join(self.prefix, "drive_c", "ProgramData", "Tallowmere", "Updates")
        self.target = os.path.join(self.folder, STATE_FILE)

    def __enter__(self):
        tallowmere = os.path.dirname(self.folder)
        self.made_folders = [d for d in (tallowmere, self.folder) if not os.path.isdir(d)]
        os.makedirs(self.folder, exist_ok=True)
        return self

    def __exit__(self, *exc):
        for name in [self.target] + self.temporaries():
            if os.path.exists(name):
                os.remove(name)
        for folder in reversed(self.made_folders):
            if os.path.isdir(folder):
                os.rmdir(folder)

    def command(self, exe):
        """The command line that runs `exe` in the prefix, on the session's display."""
        return [os.path.join(REPO, "scripts", "wine-run"), self.build, exe]

    def start(self):
        return subprocess.Popen(self.command(self.tool), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)

    def temporaries(self):
        return glob.glob(glob.escape(self.target) + ".*.tmp")

    def place(self, data):
        with open(self.target, "wb") as f:
            f.write(data)
        return self.state()

    def state(self):
        """What a save changes: the temporary files, and the target's inode, size and time."""
        try:
            st = os.stat(self.target)
            target = (st.st_ino, st.st_size, st.st_mtime_ns)
        except FileNotFoundError:
            target = None
        return (tuple(sorted(self.temporaries())), target)


def kill(process):
    """SIGKILL to the whole process group; True if the tool was still running."""
    running = process.poll() is None
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()
    return running


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--size-mib", type=int, default=64)
    parser.add_argument("--kills", type=int, default=100)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--json")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 30)
    rng = random.Random(seed)

    old = old_text(args.size_mib << 20)
    new = new_text(old)
    assert new != old
    with Prefix(args.build) as p:
        for stale in p.temporaries():
            os.remove(stale)
        # Uninterrupted runs: the file they leave is the "new" one, and their timing sets the
        # range of kill times: the whole run, and the stretch from the first change in the
        # folder (the temporary file, or the target itself) to the end of the process.
        durations, windows = [], []
        for _ in range(3):
            before = p.place(old)
            begin = time.monotonic()
            process = p.start()
            changed = None
            while process.poll() is None:
                if changed is None and p.state() != before:
                    changed = time.monotonic()
                if time.monotonic() - begin > 300:
                    kill(process)
                    sys.exit("an uninterrupted run did not end within 300 s (an error box waiting?)")
                time.sleep(0.001)
            end = time.monotonic()
            durations.append(end - begin)
            windows.append(end - (changed or end))
            with open(p.target, "rb") as f:
                if process.returncode != 0 or f.read() != new:
                    sys.exit("an uninterrupted run did not write the expected file (exit code %d)"
                             % process.returncode)
        duration = sorted(durations)[1]  # the median: the first start in a prefix is slow
        save_time = sorted(windows)[1]

        counts = {"old": 0, "new": 0, "other": 0}
        phases = {"before the save": 0, "temporary file open": 0, "after the rename": 0, "after exit": 0}
        temporaries_left = 0
        bad = []
        for trial in range(args.kills):
            before = p.place(old)
            earlier = set(before[0])  # left by earlier kills, for this run to remove
            begin = time.monotonic()
            process = p.start()
            if trial % 2 == 0:
                time.sleep(rng.uniform(0, duration * 1.05))
            else:
                while process.poll() is None and p.state() == before:
                    time.sleep(0.001)
                time.sleep(rng.uniform(0, save_time))
            saving = bool(set(p.temporaries()) - earlier)
            running = kill(process)
            with open(p.target, "rb") as f:
                data = f.read()
            state = "old" if data == old else "new" if data == new else "other"
            counts[state] += 1
            phases["after exit" if not running else "temporary file open" if saving else
                   "after the rename" if state == "new" else "before the save"] += 1
            if state == "other":
                bad.append({"trial": trial, "size": len(data), "after_s": round(time.monotonic() - begin, 3)})
            temporaries_left += len(set(p.temporaries()) - earlier)

        # One more run, uninterrupted, removes whatever the kills left.
        at_end = len(p.temporaries())
        process = p.start()
        try:
            process.wait(timeout=300)
        except subprocess.TimeoutExpired:
            kill(process)
            sys.exit("the run after the kills did not end within 300 s")
        after_one_more_run = len(p.temporaries())
        if process.returncode != 0:
            sys.exit("the run after the kills failed (exit code %d)" % process.returncode)

    result = {
        "seed": seed, "size_bytes": len(old), "kills": args.kills,
        "run_seconds": [round(d, 2) for d in durations], "save_seconds": [round(w, 2) for w in windows],
        "outcomes": counts, "killed_during": phases, "temporary_files_left": temporaries_left,
        "temporary_files_at_end": at_end, "temporary_files_after_one_more_run": after_one_more_run,
        "bad": bad,
    }
    text = json.dumps(result, indent=2)
    print(text)
    if args.json:
        with open(args.json, "w") as f:
            f.write(text + "\n")
    return 1 if counts["other"] or after_one_more_run else 0


if __name__ == "__main__":
    sys.exit(main())
