#!/usr/bin/env python3
"""Where the real program keeps its files: beside a portable copy, in the user's data home
when its folder is read-only, and where --data-dir says; and what it answers without a
display.

usage: tst_datafolder.py RAFFLE_EXECUTABLE CASE
  portable   a copy of the program in a folder of its own: the settings applied, the member
             file and the ledger are beside it and nothing is in $XDG_DATA_HOME
  read-only  the copy's folder read-only (a read-only bind mount in the test's own mount
             namespace; without the right to mount, the folder's mode, which does not stop
             root: root without that right skips): the files are in $XDG_DATA_HOME/raffle,
             made by the program, and nothing beside it
  data-dir   --data-dir names a folder that does not exist yet: it is made and holds the
             files, after a draw as well; --export-winners with the same --data-dir exports
             that draw
Each case also asks "raffle --help" for the data folder, and "raffle --version", with no
display at all, and checks that the working directory is the data folder.

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine, or the
read-only case for root that may not mount).
"""

import csv
import ctypes
import os
import subprocess
import sys

from xsession import SkipTest, TestFailure, run_in_session
from tst_wholeprogram import apply_settings, draw, ledger_counts, open_panel, start_and_wait_drawn

MEMBER_FILE = "会员资料.txt"
LEDGER = "raffle.db"
VERSION = "raffle 0.1"

_CLONE_NEWNS = 0x00020000
_MS_REC, _MS_PRIVATE = 0x4000, 0x40000
_libc = ctypes.CDLL(None, use_errno=True)


def listing(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else "no folder"


def without_display(session, executable, *args):
    """Runs the program with no display to open and nothing in Qt's way; returns the result."""
    env = {k: v for k, v in session.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return subprocess.run([executable, *args], env=env, capture_output=True, text=True, timeout=20)


def expect_answers(session, executable, data_folder, args=()):
    """--version and --help answer on stdout without a display; --help names the data folder."""
    version = without_display(session, executable, "--version")
    if version.returncode != 0 or version.stdout != VERSION + "\n":
        raise TestFailure(f"--version answered {version.returncode}, {version.stdout!r}, {version.stderr!r}")
    shown = without_display(session, executable, *args, "--help")
    if shown.returncode != 0 or "--data-dir" not in shown.stdout or "--export-winners" not in shown.stdout:
        raise TestFailure(f"--help answered {shown.returncode}, {shown.stdout!r}, {shown.stderr!r}")
    if f"Data folder: {data_folder}\n" not in shown.stdout:
        raise TestFailure(f"--help does not name the data folder {data_folder}:\n{shown.stdout}")
    wrong = without_display(session, executable, *args, "--data-dir")
    if wrong.returncode != 2 or "usage:" not in wrong.stderr or wrong.stdout:
        raise TestFailure(f"--data-dir without a folder answered {wrong.returncode}, {wrong.stdout!r}, "
                          f"{wrong.stderr!r}")


def apply_in(session, executable, data_folder, args=()):
    """Starts the program, opens the panel and applies the settings; the member file and the
    ledger must then be in the data folder, which is the working directory."""
    program = start_and_wait_drawn(session, executable, args)
    open_panel(session)
    apply_settings(session)
    for name in (MEMBER_FILE, LEDGER):
        if not os.path.isfile(os.path.join(data_folder, name)):
            raise TestFailure(f"no {name} in the data folder {data_folder} after an apply: {listing(data_folder)}")
    working = os.readlink(f"/proc/{program.process.pid}/cwd")
    if os.path.realpath(working) != os.path.realpath(data_folder):
        raise TestFailure(f"the working directory is {working}, not the data folder {data_folder}")
    return program


def expect_no_files(folder, where):
    strays = [name for name in (MEMBER_FILE, LEDGER) if os.path.lexists(os.path.join(folder, name))]
    if strays:
        raise TestFailure(f"{strays} written {where} ({folder})")


def xdg_data_home(session):
    folder = os.path.join(session.workdir, "xdg-data")
    os.mkdir(folder)
    session.env["XDG_DATA_HOME"] = folder
    return folder


def case_portable(session, executable):
    xdg = xdg_data_home(session)
    installed = session.install_program(executable)
    folder = os.path.dirname(installed)
    expect_answers(session, installed, folder)
    apply_in(session, installed, folder)
    if os.listdir(xdg):
        raise TestFailure(f"a portable copy wrote into $XDG_DATA_HOME: {listing(xdg)}")


def make_read_only(folder):
    """The folder read-only for the rest of this process and its children: a read-only bind
    mount in a mount namespace of our own, which stops root as well; without the right to
    mount, the folder's mode, which stops everyone else. Returns how to undo it."""
    if _libc.unshare(_CLONE_NEWNS) == 0 and _libc.mount(None, b"/", None, _MS_REC | _MS_PRIVATE, None) == 0:
        subprocess.run(["mount", "--bind", "-o", "ro", folder, folder], check=True, timeout=20)
        return lambda: subprocess.run(["umount", folder], check=True, timeout=20)
    if os.geteuid() == 0:
        raise SkipTest("root without the right to mount (a container?): no folder can be made read-only for root")
    os.chmod(folder, 0o555)
    return lambda: os.chmod(folder, 0o755)


def case_read_only(session, executable):
    xdg = xdg_data_home(session)
    installed = session.install_program(executable)
    folder = os.path.dirname(installed)
    data_folder = os.path.join(xdg, "raffle")
    undo = make_read_only(folder)
    try:
        expect_answers(session, installed, data_folder)
        apply_in(session, installed, data_folder)
        expect_no_files(folder, "beside a read-only program")
    finally:
        for program in session.programs:
            program.kill()
        undo()


def case_data_dir(session, executable):
    xdg = xdg_data_home(session)
    installed = session.install_program(executable)
    folder = os.path.dirname(installed)
    chosen = os.path.join(session.workdir, "kiosk files", "数据")
    args = ("--data-dir", chosen)
    expect_answers(session, installed, chosen, args)
    if os.path.exists(chosen):
        raise TestFailure("--help made the data folder")
    program = apply_in(session, installed, chosen, args)
    draw(session, program)
    winners, awards, landings = ledger_counts(chosen)
    if landings != 1:
        raise TestFailure(f"the ledger in the chosen folder holds {landings} landings after one draw")
    expect_no_files(folder, "beside the program although --data-dir chose another folder")
    if os.listdir(xdg):
        raise TestFailure(f"--data-dir did not keep the files out of $XDG_DATA_HOME: {listing(xdg)}")

    exported = os.path.join(session.workdir, "winners.csv")
    result = without_display(session, installed, "--data-dir", chosen, "--export-winners", exported)
    if result.returncode != 0:
        raise TestFailure(f"the export from the chosen folder failed: {result.stdout}{result.stderr}")
    with open(exported, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    if len(rows) != 1 + awards:
        raise TestFailure(f"the export holds {len(rows) - 1} winners, the ledger {awards}: {rows}")


CASES = {"portable": case_portable, "read-only": case_read_only, "data-dir": case_data_dir}


def main(argv):
    if len(argv) != 3 or argv[2] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    executable, case = os.path.abspath(argv[1]), argv[2]
    return run_in_session(f"data-folder {case}", CASES[case], executable)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
