#!/usr/bin/env python3
"""Two real raffle programs sharing one event on a PostgreSQL server, each on its own X screen,
operated as two operators and two participants would.

usage: tst_twokiosks.py RAFFLE_EXECUTABLE

The server is the test run's own: RAFFLE_TEST_PG holds its libpq connection string (the
PostgreSQL test wrapper sets it). Kiosk A and kiosk B each have a raffle.ini naming it.

- A sets every prize to 5 and B's panel opens on those quantities; then A sets them to 1 and B
  applies what its panel opens on.
- Every prize has a quantity of 1. A draws and wins one of them; B, which still shows that prize,
  draws once: after its landing B's legend shows the prize as "谢谢参与" exactly as A does, and its
  panel shows the quantity 0 exactly as A's, and the server counts the awards of both kiosks.
- Both in members mode with the same member: the card played at A is refused at B with a message,
  and B's start button stays grey.

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or server).
"""

import os
import subprocess
import sys

from tst_wholeprogram import (QUANTITY_BOXES, RELEASE_SPOT, SETTINGS_SPOT, apply_settings, area_pixels,
                              choose_members, close_message_box, draw, enter_card, expect_screen, open_panel,
                              panel_is_open, replace_text, save_screen, start_and_wait_drawn, start_button_is_coloured,
                              start_button_is_grey)
from xsession import SKIPPED, TestFailure, XSession, run_reported

# The legend's name labels, slot 1 .. 4 (left, top, right, bottom), and the panel's quantity boxes.
LEGEND_NAMES = [(652, 95, 787, 119), (652, 164, 787, 188), (865, 95, 1000, 119), (864, 164, 999, 188)]
QUANTITY_AREAS = [(x - 20, y - 10, x + 20, y + 10) for x, y in QUANTITY_BOXES]


def install_kiosk(session, executable, connection, name):
    installed = session.install_program(executable)
    with open(os.path.join(os.path.dirname(installed), "raffle.ini"), "w", encoding="utf-8") as ini:
        ini.write(f'[General]\nledger="{connection}"\nkiosk={name}\n')
    return installed


def close_panel(session):
    session.click(*SETTINGS_SPOT, count=2)
    expect_screen(session, "the settings panel closed", lambda s: not panel_is_open(s))


def server_query(connection, sql):
    result = subprocess.run(["psql", "-X", "-A", "-t", "-d", connection, "-c", sql], capture_output=True,
                            text=True, timeout=30)
    if result.returncode != 0:
        raise TestFailure(f"psql failed: {result.stderr.strip()}")
    return result.stdout.strip()


def expect_same(what, a_screen, b_screen, area):
    if area_pixels(a_screen, area) != area_pixels(b_screen, area):
        save_screen(a_screen, os.path.abspath("e2e-kiosk-a.png"))
        save_screen(b_screen, os.path.abspath("e2e-kiosk-b.png"))
        raise TestFailure(f"{what} differs between the kiosks (e2e-kiosk-a.png, e2e-kiosk-b.png)")


def run(executable, connection):
    with XSession() as a, XSession() as b:
        program_a = start_and_wait_drawn(a, install_kiosk(a, executable, connection, "A"))
        program_b = start_and_wait_drawn(b, install_kiosk(b, executable, connection, "B"))

        # A sets every prize to five; B's panel opens on A's settings.
        open_panel(a)
        for box in QUANTITY_BOXES:
            replace_text(a, box, "5")
        apply_settings(a)
        open_panel(a)
        open_panel(b)
        for slot, area in enumerate(QUANTITY_AREAS):
            expect_same(f"the quantity of slot {slot + 1} after A's apply", a.screenshot(), b.screenshot(), area)
        close_panel(b)
        # Then to one, and B applies what its panel opens on.
        for box in QUANTITY_BOXES:
            replace_text(a, box, "1")
        apply_settings(a)
        open_panel(b)
        apply_settings(b)

        draw(a, program_a)
        won = server_query(connection, "SELECT slot FROM landings WHERE slot IS NOT NULL ORDER BY id DESC LIMIT 1")
        if won not in ("1", "2", "3", "4"):
            raise TestFailure(f"A's draw left no award on the server ({won!r})")
        slot = int(won) - 1
        # A names the prize it gave away "谢谢参与" once the operator releases the next turn.
        a.click(*RELEASE_SPOT, count=2)
        expect_screen(a, "A's start button released", start_button_is_coloured)
        b_before = b.screenshot()
        a_after = a.screenshot()
        if area_pixels(b_before, LEGEND_NAMES[slot]) == area_pixels(a_after, LEGEND_NAMES[slot]):
            raise TestFailure("B showed A's award before its own landing; the test shows nothing")

        b.click(*RELEASE_SPOT, count=2)
        draw(b, program_b)
        expect_same(f"the legend name of slot {slot + 1}", a_after, b.screenshot(), LEGEND_NAMES[slot])
        open_panel(a)
        open_panel(b)
        expect_same(f"the quantity of slot {slot + 1}", a.screenshot(), b.screenshot(), QUANTITY_AREAS[slot])
        awards = server_query(connection, "SELECT count(*) FROM landings WHERE slot IS NOT NULL")
        if awards not in ("1", "2"):
            raise TestFailure(f"two landings on four single prizes left {awards} awards")
        # The count both banners are told is the two kiosks' rows summed.
        counted = server_query(connection, "SELECT coalesce(sum(winners), 0) FROM kiosk_winners WHERE event_id = "
                                           "(SELECT max(id) FROM events WHERE closed_at IS NULL)")
        if counted != awards:
            raise TestFailure(f"the server counts {counted} winners of {awards} awards")

        # Members mode at both, one member: the card played at A is refused at B.
        choose_members(a, ["5005"])
        apply_settings(a)
        choose_members(b, ["5005"])
        apply_settings(b)
        enter_card(a, "5005")
        expect_screen(a, "A's start button released by the card", start_button_is_coloured)
        before = set(b.window_ids(program_b.window_class))
        enter_card(b, "5005")
        close_message_box(b, program_b, before, "友情提示")
        expect_screen(b, "B's start button still grey", start_button_is_grey)
        for program in (program_a, program_b):
            if program.process.poll() is not None:
                raise TestFailure("a kiosk ended on its own")


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    connection = os.environ.get("RAFFLE_TEST_PG", "")
    if not connection:
        print("skipped: no PostgreSQL server for this run (RAFFLE_TEST_PG is not set)")
        return SKIPPED
    executable = os.path.abspath(argv[1])
    return run_reported("two-kiosks", lambda: run(executable, connection), required=("psql",))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
