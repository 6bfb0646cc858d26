#!/usr/bin/env python3
"""Runs ResetPendingUpdate.exe inside a build's Wine prefix on update-state files that are
more than one name: a second hard link, a symbolic link to a file in another folder, and
names in the updates folder that look like the save's temporary files but are links to
files elsewhere. The links are made on the Unix side, as Wine shows them to Windows
programs: a symbolic link as the file it points to (not as a reparse point), which the
save tells by the file's final path; a hard link by its link count. On Windows the
symbolic link would be a reparse point, which the save tells by its attributes.

    tests/filereplace/linked_targets.py <windows-build-folder>

Check: Linked update-state files
Tried: The real tool under Wine on BST_UpdateInfo.ini in three shapes: with a second hard
link in the same folder, as a symbolic link to a file in another folder, and as a plain
file. Also names like its temporary files (BST_UpdateInfo.ini.1a2b-3-4.tmp) in the updates
folder. One is a symbolic link and one a second hard link, to files in another folder. A
plain file's name only looks like one (BST_UpdateInfo.ini.0-backup.tmp). All are listed
before an abandoned plain one.
Expected: Exit code 0 every time. The hard-linked file is written in place: both names
show the reset and the link count stays 2. The symbolic link is still a link, and the file
it points to shows the reset. The plain file is replaced by a new file (a new inode)
holding the reset. The files behind the temporary-looking links keep their bytes, and the
links stay, as does the look-alike. The abandoned plain temporary file is removed.
"""

import os
import subprocess
import sys

# The prefix and the tool runs are the kill test's (tests/robustness).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "robustness"))
from kill_during_save import Prefix  # noqa: E402

OLD = b"[UpdateState]\r\nPendingFlag=1\r\nPendingFN=Brambleset-2.4.1.exe\r\n\r\n[Other]\r\nkept=1\r\n\r\n"
RESET = b"[UpdateState]\r\nPendingFlag=0\r\nPendingFN=\r\n\r\n[Other]\r\nkept=1\r\n\r\n"
PRECIOUS = b"not the tool's to delete\r\n"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class Case:
    def __init__(self, p):
        self.p = p
        self.elsewhere = os.path.join(os.path.dirname(p.folder), "Elsewhere")
        self.made = []
        self.failures = []

    def check(self, condition, what):
        if not condition:
            self.failures.append(what)

    def run_tool(self):
        run = subprocess.run(self.p.command(self.p.tool), timeout=180, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.check(run.returncode == 0, "exit code %d" % run.returncode)

    def remove(self):
        for path in [self.p.target] + self.made + self.p.temporaries():
            if os.path.lexists(path):
                os.remove(path)
        if os.path.isdir(self.elsewhere):
            for name in os.listdir(self.elsewhere):
                os.remove(os.path.join(self.elsewhere, name))
            os.rmdir(self.elsewhere)


def hard_link(c):
    second = os.path.join(c.p.folder, "BST_UpdateInfo.second.ini")
    write(c.p.target, OLD)
    os.link(c.p.target, second)
    c.made.append(second)
    c.run_tool()
    c.check(read(c.p.target) == RESET, "the target's bytes")
    c.check(read(second) == RESET, "the second name's bytes")
    c.check(os.stat(c.p.target).st_nlink == 2, "link count %d" % os.stat(c.p.target).st_nlink)
    c.check(os.path.samefile(c.p.target, second), "the two names are two files")


def symbolic_link(c):
    real = os.path.join(c.elsewhere, "BST_UpdateInfo.ini")
    write(real, OLD)
    os.symlink(real, c.p.target)
    c.run_tool()
    c.check(os.path.islink(c.p.target), "the link was replaced")
    c.check(read(real) == RESET, "the linked file's bytes")


def plain_file(c):
    write(c.p.target, OLD)
    before = os.stat(c.p.target).st_ino
    c.run_tool()
    c.check(read(c.p.target) == RESET, "the target's bytes")
    c.check(os.stat(c.p.target).st_ino != before, "written in place, not replaced")


def temporary_looking_links(c):
    write(c.p.target, OLD)
    links = {}
    for name, make in (("BST_UpdateInfo.ini.1a2b-3-4.tmp", os.symlink), ("BST_UpdateInfo.ini.5c-6-7.tmp", os.link)):
        behind = os.path.join(c.elsewhere, "precious-" + name)
        write(behind, PRECIOUS)
        make(behind, os.path.join(c.p.folder, name))
        links[name] = behind
    # Listed first (the folder lists names in order), and not the save's: a clean-up that
    # stopped at the first name it skips would leave the abandoned file.
    look_alike = os.path.join(c.p.folder, "BST_UpdateInfo.ini.0-backup.tmp")
    write(look_alike, PRECIOUS)
    abandoned = os.path.join(c.p.folder, "BST_UpdateInfo.ini.9d-0-0.tmp")
    write(abandoned, OLD)
    c.run_tool()
    c.check(read(c.p.target) == RESET, "the target's bytes")
    for name, behind in links.items():
        c.check(os.path.exists(behind) and read(behind) == PRECIOUS, "the file behind %s" % name)
        c.check(os.path.lexists(os.path.join(c.p.folder, name)), "the link %s removed" % name)
    c.check(os.path.exists(look_alike) and read(look_alike) == PRECIOUS, "the look-alike's bytes")
    c.check(not os.path.lexists(abandoned), "the abandoned temporary file stayed")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n\n")[1])
    failed = 0
    with Prefix(sys.argv[1]) as p:
        for case in (hard_link, symbolic_link, plain_file, temporary_looking_links):
            c = Case(p)
            c.remove()
            try:
                case(c)
            finally:
                c.remove()
            print("%s: %s" % (case.__name__, "; ".join(c.failures) if c.failures else "passed"))
            failed += bool(c.failures)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
