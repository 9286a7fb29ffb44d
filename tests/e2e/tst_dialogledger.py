#!/usr/bin/env python3
"""The picture chooser beside a running ledger, on the real program's own X screen.

usage: tst_dialogledger.py RAFFLE_EXECUTABLE

The operator applies the settings (the ledger's file is made), opens the picture chooser in
the data folder, lets it list the folder and cancels it. Then, as the README suggests, another
program reads the ledger (raffle --export-winners, with the same --data-dir), a draw is
announced, the program is killed (SIGKILL) and started again: the ledger must hold the
announced landing. SQLite's locks are POSIX record locks, which a process loses when any
descriptor of the file closes: a chooser that opened the ledger's files to type them would
leave the ledger unlocked, the outside reader would delete its WAL, and the landing would go
into a deleted file. The program's locks on the ledger are also compared before and after the
chooser, and nothing may appear in the user's configuration folder: the chooser keeps its
state in the data folder.

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine).
"""

import os
import signal
import subprocess
import sys

from xsession import TestFailure, poll, run_in_session
from tst_programfolder import FIRST_PICTURE_BOX
from tst_wholeprogram import (EXIT_TIMEOUT_S, SETTINGS_SPOT, UI_TIMEOUT_S, apply_settings, draw, expect_screen,
                              ledger_counts, open_panel, panel_is_open, start_and_wait_drawn)

LEDGER = "raffle.db"
# The chooser's file list, relative to the chooser window's top-left corner: its first row.
FIRST_ROW = (112, 76, 360, 92)


def locks_held(pid, folder):
    """The POSIX locks the process holds on the ledger's files, from /proc/locks."""
    inodes = set()
    for name in (LEDGER, LEDGER + "-wal", LEDGER + "-shm"):
        try:
            inodes.add(os.stat(os.path.join(folder, name)).st_ino)
        except FileNotFoundError:
            pass
    held = 0
    with open("/proc/locks") as locks:
        for line in locks:
            fields = line.split()
            if len(fields) >= 6 and fields[1] == "POSIX" and fields[4] == str(pid) \
                    and int(fields[5].split(":")[2]) in inodes:
                held += 1
    return held


def first_row_shown(session, program, chooser):
    """Whether the chooser's file list shows its first row (dark text on the white list)."""
    x, y, _, _ = session.window_ids(program.window_class)[chooser]
    left, top, right, bottom = FIRST_ROW
    shot = session.screenshot()
    return any(max(shot.pixel(x + px, y + py)) < 100 for px in range(left, right, 2) for py in range(top, bottom, 2))


def open_and_cancel_chooser(session, program):
    """Double-clicks the first picture box, waits for the chooser to list the data folder and
    cancels it with Escape."""
    before = set(session.window_ids(program.window_class))
    session.click(*FIRST_PICTURE_BOX, count=2)
    appeared = poll(lambda: set(session.window_ids(program.window_class)) - before, UI_TIMEOUT_S, 0.2)
    if not appeared:
        raise TestFailure("a double-click on the first picture box opened no chooser")
    chooser = next(iter(appeared))
    if not poll(lambda: first_row_shown(session, program, chooser), UI_TIMEOUT_S, 0.2):
        shot = os.path.abspath("e2e-dialog-ledger-chooser.png")
        session.save_screenshot(shot)
        raise TestFailure(f"the chooser lists nothing of the data folder; screenshot: {shot}")
    session.run("xdotool", "windowfocus", "--sync", chooser)
    session.run("xdotool", "key", "Escape")
    if not poll(lambda: chooser not in session.window_ids(program.window_class), UI_TIMEOUT_S, 0.2):
        raise TestFailure("the chooser stayed open after Escape")


def export_from_outside(session, installed, data, target):
    env = {k: v for k, v in session.env.items() if k != "DISPLAY"}
    result = subprocess.run([installed, "--export-winners", target, "--data-dir", data], env=env,
                            capture_output=True, text=True, timeout=20)
    if result.returncode != 0:
        raise TestFailure(f"--export-winners answered {result.returncode}: {result.stderr.strip()}")


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, folders, files in os.walk(folder) for name in folders + files)


def run(session, executable):
    home = os.path.join(session.workdir, "home")
    os.mkdir(home)
    session.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    installed = session.install_program(executable)
    data = os.path.join(session.workdir, "data")
    os.mkdir(data)
    # A picture the chooser lists under its first filter, "jpg文件（*.jpg）".
    subprocess.run(["convert", "-size", "20x20", "xc:red", os.path.join(data, "奖品.jpg")], check=True, timeout=20)
    args = ["--data-dir", data]

    program = start_and_wait_drawn(session, installed, args)
    open_panel(session)
    apply_settings(session)
    locked = locks_held(program.process.pid, data)
    if locked == 0:
        raise TestFailure(f"after the apply the program holds no lock on its ledger; data folder: {files_under(data)}")

    open_panel(session)
    open_and_cancel_chooser(session, program)
    faults = []
    after_chooser = locks_held(program.process.pid, data)
    if after_chooser != locked:
        faults.append(f"the program held {locked} locks on the ledger before the chooser, {after_chooser} after")
    # Closed with the settings spot, which applies nothing.
    session.click(*SETTINGS_SPOT, count=2)
    expect_screen(session, "the settings panel closed", lambda s: not panel_is_open(s))

    export_from_outside(session, installed, data, os.path.join(session.workdir, "w.csv"))
    draw(session, program)
    program.process.send_signal(signal.SIGKILL)
    program.wait_exit(EXIT_TIMEOUT_S)
    program = start_and_wait_drawn(session, installed, args)
    winners, awards, landings = ledger_counts(data)
    if landings != 1 or winners != awards:
        faults.append(f"after the announced draw and a restart the ledger holds {landings} landings, {awards} "
                      f"awards and a winner count of {winners}")
    if files_under(home):
        faults.append(f"the program wrote into the user's home: {files_under(home)}")
    if not os.path.exists(os.path.join(data, "QtProject.conf")):
        faults.append(f"the chooser's state is not in the data folder: {files_under(data)}")
    if faults:
        raise TestFailure("; ".join(faults))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    return run_in_session("dialog-ledger", run, os.path.abspath(argv[1]))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
