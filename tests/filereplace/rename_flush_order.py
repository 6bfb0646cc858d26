#!/usr/bin/env python3
"""Runs ResetPendingUpdate.exe inside a build's Wine prefix under strace and reads the
order of the system calls that put the new file on the disk. Wine's server does the
rename, and the tool's own process does the flush, so both are traced: the server by
attaching to the session's wineserver, the tool from its start. strace's -y names each
descriptor's file as the call sees it, so a flush on the target's own name can only
come after the rename that gave it that name.

    tests/filereplace/rename_flush_order.py <windows-build-folder>

Check: The rename put on the disk before success
Tried: The real tool on a pending update-state file, traced with strace -f -y for rename,
renameat, renameat2, fsync and fdatasync.
Expected: Exit code 0 and, in order: a flush of the temporary file, its rename to the
whole mark, a flush under that name, its rename over BST_UpdateInfo.ini, and then a flush
of the file under the name BST_UpdateInfo.ini (NtFlushBuffersFileEx: a flush writes the
file's data and metadata).
"""

import os
import re
import subprocess
import sys
import tempfile

# The prefix and the tool runs are the kill test's (tests/robustness).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "robustness"))
from kill_during_save import Prefix  # noqa: E402

OLD = b"[UpdateState]\r\nPendingFlag=1\r\nPendingFN=Brambleset-2.4.1.exe\r\n\r\n"
RESET = b"[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n"
CALLS = "rename,renameat,renameat2,fsync,fdatasync"


def session_server(prefix):
    """The pid of the wineserver of `prefix`: it works in the folder named after the
    prefix's device and inode."""
    st = os.stat(prefix)
    folder = "server-%x-%x" % (st.st_dev, st.st_ino)
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.path.basename(os.readlink("/proc/%s/cwd" % pid)) == folder:
                return int(pid)
        except OSError:
            pass
    return None


def events(log, target):
    """(time, what) for each call on the state file or its temporary files."""
    name = re.escape(os.path.basename(target))
    found = []
    for line in log.splitlines():
        m = re.match(r"\d+\s+(\d+:\d+:\d+\.\d+) (\w+)\((.*)\) = 0$", line)
        if not m or not re.search(name, m.group(3)):
            continue
        call, args = m.group(2), m.group(3)
        if call.startswith("rename"):
            paths = re.findall(r'"([^"]*)"', args)
            what = "rename %s -> %s" % (kind(paths[0], target), kind(paths[-1], target))
        else:
            what = "flush %s" % kind(re.search(r"<([^>]*)>", args).group(1), target)
        found.append((m.group(1), what))
    return [what for _, what in sorted(found)]


def kind(path, target):
    base = os.path.basename(path)
    if base == os.path.basename(target):
        return "target"
    return "whole" if base.endswith(".whole.tmp") else "temporary"


def main():
    with Prefix(sys.argv[1]) as p:
        server = session_server(p.prefix)
        if server is None:
            sys.exit("no wineserver of %s: run through ctest, whose session starts one" % p.prefix)
        with open(p.target, "wb") as f:
            f.write(OLD)
        with tempfile.TemporaryDirectory() as scratch:
            server_log, tool_log = os.path.join(scratch, "server"), os.path.join(scratch, "tool")
            tracer = subprocess.Popen(["strace", "-f", "-tt", "-y", "-e", "trace=" + CALLS, "-o", server_log,
                                       "-p", str(server)], stderr=subprocess.PIPE, text=True)
            # strace says so on its standard error once it has attached to the server.
            for line in tracer.stderr:
                if "attached" in line:
                    break
            status = subprocess.run(["strace", "-f", "-tt", "-y", "-e", "trace=" + CALLS, "-o", tool_log]
                                    + p.command(p.tool), stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL).returncode
            tracer.terminate()
            tracer.communicate()
            with open(server_log) as f:
                log = f.read()
            with open(tool_log) as f:
                log += f.read()
        with open(p.target, "rb") as f:
            saved = f.read()
    expected = ["flush temporary", "rename temporary -> whole", "flush whole", "rename whole -> target",
                "flush target"]
    seen = events(log, p.target)
    print("exit code %d; calls: %s" % (status, "; ".join(seen)))
    if status != 0 or saved != RESET or seen != expected:
        print("expected exit code 0, the reset and the calls: %s" % "; ".join(expected))
        sys.exit(1)


if __name__ == "__main__":
    main()
