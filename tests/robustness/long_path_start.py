#!/usr/bin/env python3
"""Starts ResetPendingUpdate.exe from a folder path longer than MAX_PATH, inside a build's
Wine prefix (CreateProcess cannot start a program there, so Wine's loader is given the
Unix path). The tool must run through and reset the update-state file: on C:, and, with
no folder on C:, on its own drive E: (which it learns from its own long path).

    tests/robustness/long_path_start.py <win64-build-folder> [--json result.json]

Check: Start from a path beyond MAX_PATH
Tried: The tool copied to a folder path of over 300 characters on C:, and on E: with no
folder on C:, started through Wine's loader (CreateProcess cannot start a program there).
Expected: Exit code 0 and the update-state file reset, on C:, and on E: (found from the
tool's own long path).
"""

import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from kill_during_save import Prefix  # noqa: E402

RESET = b"[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n"
OLD = b"[UpdateState]\r\nPendingFlag=1\r\nPendingFN=pkg.exe\r\n"


def deep_folder(root, length):
    folder = root
    while len(folder) < length:
        folder = os.path.join(folder, chr(ord("a") + len(folder) % 26) * 40)
    return folder


def run_case(p, drive_root, windows_root, state_folder, clear_c):
    """Tool copied to <drive_root>\\...long...\\bin; returns what happened."""
    tool_root = os.path.join(drive_root, "RobustLongPath")
    deep = deep_folder(tool_root, len(drive_root) + 300)
    os.makedirs(os.path.join(deep, "bin"))
    exe = os.path.join(deep, "bin", "ResetPendingUpdate.exe")
    shutil.copy(p.tool, exe)
    windows_exe = windows_root + exe[len(drive_root):].replace("/", "\\")
    with open(os.path.join(deep, "DefaultPaths.ini"), "wb") as f:
        f.write(b"[Common]\r\nPfDir=D:\\Prog\r\n")
    c_updates = p.folder
    if clear_c:
        shutil.rmtree(os.path.dirname(c_updates), ignore_errors=True)
    os.makedirs(state_folder, exist_ok=True)
    target = os.path.join(state_folder, "BST_UpdateInfo.ini")
    with open(target, "wb") as f:
        f.write(OLD)
    try:
        run = subprocess.run(p.command(exe), cwd=os.path.dirname(exe), timeout=180,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        code, timed_out = run.returncode, False
    except subprocess.TimeoutExpired:
        code, timed_out = None, True
    with open(target, "rb") as f:
        written = f.read()
    shutil.rmtree(tool_root)
    os.remove(target)
    return {"tool_path_length": len(windows_exe), "exit_code": code, "timed_out": timed_out,
            "state_file_reset": written == RESET}


def main():
    build = sys.argv[1]
    with Prefix(build) as p:
        drive_e = os.path.realpath(os.path.join(p.prefix, "dosdevices", "e:"))
        e_updates = os.path.join(drive_e, "ProgramData", "Tallowmere", "Updates")
        results = {
            "C: tool, C: folder": run_case(p, os.path.join(p.prefix, "drive_c"), "C:", p.folder, False),
            "E: tool, no C: folder": run_case(p, drive_e, "E:", e_updates, True),
        }
        shutil.rmtree(os.path.join(drive_e, "ProgramData"), ignore_errors=True)
    text = json.dumps(results, indent=2)
    print(text)
    if len(sys.argv) > 3 and sys.argv[2] == "--json":
        with open(sys.argv[3], "w") as f:
            f.write(text + "\n")
    ok = all(r["exit_code"] == 0 and r["state_file_reset"] and r["tool_path_length"] > 260 for r in results.values())
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
