#!/usr/bin/env python3
"""The raffle killed (SIGKILL) at random moments while it draws, again and again.

usage: killloop.py RAFFLE_EXECUTABLE KILLS [SEED]

One program folder for the whole run. Each round starts the program, lets the operator
apply (the first round sets the stock), and draws one spin after the other, released
from the hidden spot, until the kill. Half the kills fall around the landing, where the
award, its stock and the winner count are written; the rest anywhere from the apply to
the end of the spin. After every kill the ledger must pass SQLite's integrity check, and
for every prize the awards of the event plus the stock left must equal the stock the
operator set; the winner count must equal the number of awards. Every award the screen
announced is in the ledger; beyond them the ledger holds at most the landing the kill
caught between its commit and its announcement (every slot has stock, so every landing
awards).

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine).
"""

import os
import random
import signal
import sqlite3
import sys
import time

from xsession import REQUIRED_TOOLS, SKIP_WITHOUT, SKIPPED, TestFailure, XSession, missing, poll
from tst_wholeprogram import (CONGRATULATION, QUANTITY_BOXES, RELEASE_SPOT, START_BUTTON_CENTRE, SPIN_TIMEOUT_S,
                              apply_settings, open_panel, replace_text, start_and_wait_drawn,
                              start_button_is_coloured)

STOCK = ("999", "999", "999", "999")


def check_ledger(folder):
    """Fails unless the ledger is sound and its awards and stock add up; returns the number
    of awards."""
    path = os.path.join(folder, "raffle.db")
    if not os.path.exists(path):
        raise TestFailure("no ledger beside the program")
    with sqlite3.connect(path) as db:
        integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
        if integrity != "ok":
            raise TestFailure(f"integrity check: {integrity}")
        event, winners = db.execute("SELECT id, winner_count FROM events ORDER BY id DESC LIMIT 1").fetchone()
        first_apply = db.execute("SELECT min(id) FROM applies WHERE event_id = ?", (event,)).fetchone()[0]
        total = 0
        for slot in range(1, 5):
            start = db.execute("SELECT stock FROM apply_prizes WHERE apply_id = ? AND slot = ?",
                               (first_apply, slot)).fetchone()[0]
            left = db.execute("SELECT stock FROM event_prizes WHERE event_id = ? AND slot = ?",
                              (event, slot)).fetchone()[0]
            awarded = db.execute("SELECT count(*) FROM landings WHERE event_id = ? AND slot = ?",
                                 (event, slot)).fetchone()[0]
            if awarded + left != start:
                raise TestFailure(f"slot {slot}: {awarded} awarded + {left} left != {start} set by the operator")
            total += awarded
        if winners != total:
            raise TestFailure(f"winner count {winners}, but {total} awards")
    return total


def draw_until_killed(session, program, rng, around_landing):
    """Draws spin after spin and kills the program at a random moment; returns how many
    announcements the screen showed."""
    deadline = time.monotonic() + rng.uniform(0.0, 12.0)
    announcements = 0
    while True:
        if not poll(lambda: start_button_is_coloured(session.screenshot()), 5, 0.1):
            session.click(*RELEASE_SPOT, count=2)
            continue
        x, y = START_BUTTON_CENTRE
        session.run("xdotool", "mousemove", "300", "650")
        time.sleep(0.1)
        session.run("xdotool", "mousemove", str(x), str(y))
        time.sleep(rng.uniform(0.05, 0.6))
        session.run("xdotool", "click", "1")
        session.run("xdotool", "mousemove", "300", "650")
        if around_landing:
            # The announcement shows once the landing is written: kill just before or
            # just after that moment.
            early = rng.random() < 0.5
            announced = poll(lambda: CONGRATULATION in session.visible_windows(program.window_class),
                             SPIN_TIMEOUT_S, 0.02 if early else 0.1)
            if not announced:
                raise TestFailure("no announcement after a click on the start button")
            announcements += 1
            if not early:
                time.sleep(rng.uniform(0.0, 0.3))
            break
        if time.monotonic() >= deadline:
            break
        shown = poll(lambda: CONGRATULATION in session.visible_windows(program.window_class)
                     or time.monotonic() >= deadline, SPIN_TIMEOUT_S, 0.1) \
            and CONGRATULATION in session.visible_windows(program.window_class)
        announcements += 1 if shown else 0
        if time.monotonic() >= deadline:
            break
        poll(lambda: CONGRATULATION not in session.visible_windows(program.window_class), 10, 0.1)
        session.click(*RELEASE_SPOT, count=2)
    program.process.send_signal(signal.SIGKILL)
    program.wait_exit(10)
    return announcements


def run(session, executable, kills, rng):
    installed = session.install_program(executable)
    folder = os.path.dirname(installed)
    awards = 0
    for round_ in range(kills):
        program = start_and_wait_drawn(session, installed)
        open_panel(session)
        if round_ == 0:
            for box, quantity in zip(QUANTITY_BOXES, STOCK):
                replace_text(session, box, quantity)
        apply_settings(session)
        announced = draw_until_killed(session, program, rng, around_landing=round_ % 2 == 0)
        before = awards
        awards = check_ledger(folder)
        if awards < before + announced:
            raise TestFailure(f"{announced} announced, but the ledger went from {before} to {awards} awards")
        if awards > before + announced + 1:
            raise TestFailure(f"{awards - before} awards in the ledger, {announced} announced")
    print(f"{kills} kills, {awards} awards in the ledger, every check passed")


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    executable, kills = os.path.abspath(argv[1]), int(argv[2])
    seed = int(argv[3]) if len(argv) == 4 else int(time.time())
    if missing(SKIP_WITHOUT):
        print("skipped: missing " + ", ".join(missing(SKIP_WITHOUT)))
        return SKIPPED
    if missing(REQUIRED_TOOLS):
        print("FAIL kill loop: missing " + ", ".join(missing(REQUIRED_TOOLS)))
        return 1
    rng = random.Random(seed)
    try:
        with XSession() as session:
            run(session, executable, kills, rng)
    except TestFailure as failure:
        print(f"FAIL kill loop (seed {seed}): {failure}")
        return 1
    print(f"PASS kill loop (seed {seed})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
