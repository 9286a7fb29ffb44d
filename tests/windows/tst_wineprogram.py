#!/usr/bin/env python3
"""The Windows raffle under Wine on its own X screen, looked at and operated as a person would.

usage: tst_wineprogram.py RAFFLE_FOLDER CASE

RAFFLE_FOLDER is the runnable folder of the cross build (build-windows/raffle). Each case copies
it into a folder whose name GBK cannot spell and runs raffle.exe there through
scripts/windows/wine.sh, with no window manager, as on a kiosk PC:
  screen    the start screen as on Linux (the window's place and size, the legend's colours,
            the start button's disabled picture, the black banner strip), an untitled main
            window; Escape on the main screen ends the program with exit status 0
  draw      everyone mode applied; two draws to the congratulation window, released in
            between; the program killed and started again shows the same legend and its
            ledger holds both landings, and the exit button ends it; then
            raffle.exe --export-winners into the program's folder, the workbook read back
            with openpyxl, and the message on a pipe in GBK
  members   members mode with a member list typed into the panel; a card entered on the
            on-screen keypad plays, the same card again brings a message box that takes
            Return while it is up; the member and daily files byte for byte
  announcement-escape
            Escape while the congratulation window is up closes that window only: the
            program goes on, and the next draw is released
  output    --help and a refused export on pipes: GBK bytes with CR LF, '?' for what GBK
            cannot spell, the arguments read as typed
  console   the console-void case of the Linux whole-program test: two awards, the newest
            voided from the console with the keyboard, the legend, the ledger and the export
            (raffle.exe --export-winners) afterwards, and a kill and a restart. With
            RAFFLE_CONSOLE_SCREENSHOT set, the screen with the console open is saved there

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine).
"""

import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from xsession import TestFailure, XSession, poll, run_reported  # noqa: E402
from tst_wholeprogram import (CONGRATULATION, EXIT_BUTTON_CENTRE, EXIT_TIMEOUT_S, LEGEND_AREA, QUANTITY_BOXES,  # noqa: E402
                              RELEASE_SPOT, SPIN_TIMEOUT_S, START_BUTTON_CENTRE, UI_TIMEOUT_S, apply_settings,
                              area_pixels, choose_members, close_message_box, draw, enter_card, expect_exit_zero,
                              expect_screen, ledger_counts, open_panel, read_bytes, replace_text,
                              start_and_wait_drawn, start_button_is_coloured, start_button_is_grey, window_at)

WINE = os.path.join(HERE, "..", "..", "scripts", "windows", "wine.sh")
# An emoji and Korean: neither has a GBK code, so the ANSI code page of a Chinese PC spells
# this folder with question marks.
PROGRAM_FOLDER_NAME = "抽奖🎉한국어"
MEMBER_FILE = "会员资料.txt"
DAILY_FILE = "当天会员.txt"
OUTPUT_TIMEOUT_S = 60


def install(session, raffle_folder):
    """The runnable folder copied into PROGRAM_FOLDER_NAME; returns the copy's raffle.exe."""
    folder = os.path.join(session.workdir, PROGRAM_FOLDER_NAME)
    shutil.copytree(raffle_folder, folder)
    return os.path.join(folder, "raffle.exe")


def windowless(installed, *args, stdin=subprocess.DEVNULL):
    """raffle.exe with the arguments and no display, stdout and stderr on pipes."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "RAFFLE_LEDGER")}
    return subprocess.run([WINE, installed, *args], cwd=os.path.dirname(installed), env=env, stdin=stdin,
                          capture_output=True, timeout=OUTPUT_TIMEOUT_S)


def case_screen(session, raffle_folder):
    program = start_and_wait_drawn(session, install(session, raffle_folder))
    main_window = window_at(session, program, (0, 0, 1024, 768))
    name = session.run("xdotool", "getwindowname", main_window).strip()
    if name:
        raise TestFailure(f"the main window is titled {name!r}, not untitled")
    # The program's first window is the foreground window: Escape reaches it without a click.
    session.run("xdotool", "key", "Escape")
    expect_exit_zero(program, "Escape on the main screen")


def announce_and_escape(session, program):
    """A draw whose congratulation window is closed with Escape: only that window goes, and the
    landing goes on to its end."""
    expect_screen(session, "the start button enabled", start_button_is_coloured)
    session.run("xdotool", "mousemove", "300", "650")
    time.sleep(0.1)
    session.run("xdotool", "mousemove", *map(str, START_BUTTON_CENTRE))
    time.sleep(0.3)
    session.run("xdotool", "click", "1")
    session.run("xdotool", "mousemove", "300", "650")
    window_id = poll(lambda: window_at(session, program, CONGRATULATION), SPIN_TIMEOUT_S, 0.1)
    if not window_id:
        raise TestFailure(f"no congratulation window within {SPIN_TIMEOUT_S} s of the click")
    session.run("xdotool", "key", "Escape")
    if not poll(lambda: window_at(session, program, CONGRATULATION) is None, 1.0, 0.1):
        raise TestFailure("Escape left the congratulation window up")
    expect_screen(session, "the start button disabled after the landing", start_button_is_grey, 5)
    if program.process.poll() is not None:
        raise TestFailure(f"Escape during the announcement ended the program (status {program.process.returncode})")
    if window_at(session, program, (0, 0, 1024, 768)) is None:
        raise TestFailure("Escape during the announcement closed the main window")


def case_announcement_escape(session, raffle_folder):
    program = start_and_wait_drawn(session, install(session, raffle_folder))
    open_panel(session)
    apply_settings(session)
    announce_and_escape(session, program)
    session.click(*RELEASE_SPOT, count=2)
    expect_screen(session, "the start button released after the announcement closed with Escape",
                  start_button_is_coloured)


def case_draw(session, raffle_folder):
    installed = install(session, raffle_folder)
    folder = os.path.dirname(installed)
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    replace_text(session, QUANTITY_BOXES[0], "2")
    apply_settings(session)
    draw(session, program)
    session.click(*RELEASE_SPOT, count=2)
    draw(session, program)
    session.click(*RELEASE_SPOT, count=2)
    expect_screen(session, "the start button released", start_button_is_coloured)
    legend = area_pixels(session.screenshot(), LEGEND_AREA)
    winners, awards, landings = ledger_counts(folder)
    if landings != 2 or winners != awards:
        raise TestFailure(f"after two draws the ledger holds {landings} landings, {awards} awards and a winner "
                          f"count of {winners}")

    # Killed as a power cut would: the event comes back from raffle.db.
    program.process.send_signal(signal.SIGKILL)
    program.wait_exit(EXIT_TIMEOUT_S)
    program = start_and_wait_drawn(session, installed)
    if area_pixels(session.screenshot(), LEGEND_AREA) != legend:
        shot = os.path.abspath("wine-ledger-legend.png")
        session.save_screenshot(shot)
        raise TestFailure(f"the legend differs from before the kill; screenshot: {shot}")
    if ledger_counts(folder) != (winners, awards, landings):
        raise TestFailure(f"after the restart the ledger holds {ledger_counts(folder)}, not "
                          f"{(winners, awards, landings)}")
    session.run("xdotool", "mousemove", *map(str, EXIT_BUTTON_CENTRE), "click", "1")
    expect_exit_zero(program, "a click on the exit button after the restart")

    exported = os.path.join(folder, "winners.xlsx")
    result = windowless(installed, "--export-winners", exported)
    said = f"已导出 {awards} 条中奖记录到 winners.xlsx\r\n".encode("gbk")
    if result.returncode != 0 or result.stdout != said or result.stderr:
        raise TestFailure(f"the export answered {result.returncode}, {result.stdout!r}, {result.stderr!r}; "
                          f"expected 0 and {said!r}")
    import openpyxl

    rows = list(openpyxl.load_workbook(exported, read_only=True).active.iter_rows(values_only=True))
    if len(rows) != 1 + awards or rows[0][:4] != ("时间", "机台", "奖项", "奖品"):
        raise TestFailure(f"the workbook holds {rows}, not a heading and {awards} winners")


def case_members(session, raffle_folder):
    installed = install(session, raffle_folder)
    folder = os.path.dirname(installed)
    member_file, daily_file = os.path.join(folder, MEMBER_FILE), os.path.join(folder, DAILY_FILE)
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    choose_members(session, ["1001", "2002"])
    apply_settings(session)
    if read_bytes(member_file) != b"1001\r\n2002":
        raise TestFailure(f"member file after apply: {read_bytes(member_file)!r}; in the folder: {os.listdir(folder)}")
    expect_screen(session, "the start button waiting for a card", start_button_is_grey)
    enter_card(session, "2002")
    expect_screen(session, "the start button enabled by the card", start_button_is_coloured)
    if not poll(lambda: read_bytes(daily_file) == b"2002\r\n", UI_TIMEOUT_S, 0.1):
        raise TestFailure(f"daily file after the card: {read_bytes(daily_file)!r}")
    draw(session, program)
    # The message box holds the keyboard while it is up: Return closes it.
    before = set(session.window_ids(program.window_class))
    enter_card(session, "2002")
    close_message_box(session, program, before, "友情提示")
    expect_screen(session, "the start button still waiting after the refusal", start_button_is_grey)
    if read_bytes(member_file) != b"1001\r\n2002" or read_bytes(daily_file) != b"2002\r\n":
        raise TestFailure(f"at the end the member file holds {read_bytes(member_file)!r} and the daily file "
                          f"{read_bytes(daily_file)!r}")
    if program.process.poll() is not None:
        raise TestFailure("the program ended on its own")


def case_output(session, raffle_folder):
    installed = install(session, raffle_folder)
    folder = os.path.dirname(installed)
    shown = windowless(installed, "--help")
    # The data folder is the program's own; Z: is Wine's drive for the Unix root.
    spelled = "".join(c if c not in "🎉한국어" else "?" for c in folder)
    expected = f"\r\nData folder: Z:{spelled}\r\n".encode("gbk")
    if shown.returncode != 0 or b"--export-winners" not in shown.stdout or not shown.stdout.endswith(expected):
        raise TestFailure(f"--help answered {shown.returncode}, ending {shown.stdout[-120:]!r}, not {expected!r}")
    # A refusal names the file as typed, which lies in the program's folder.
    refused = windowless(installed, "--export-winners", os.path.join(folder, "raffle.db"))
    said = "不能导出到中奖记录文件本身: raffle.db\r\n".encode("gbk")
    if refused.returncode != 1 or refused.stdout or refused.stderr != said:
        raise TestFailure(f"the export to the ledger answered {refused.returncode}, {refused.stdout!r}, "
                          f"{refused.stderr!r}; expected 1 and {said!r}")


def case_console(session, raffle_folder):
    from tst_wholeprogram import console_void

    installed = install(session, raffle_folder)

    def export(target):
        result = windowless(installed, "--export-winners", target)
        if result.returncode != 0:
            raise TestFailure(f"the export answered {result.returncode}: {result.stderr!r}")

    program = console_void(session, installed, export, os.environ.get("RAFFLE_CONSOLE_SCREENSHOT"))
    session.run("xdotool", "mousemove", *map(str, EXIT_BUTTON_CENTRE), "click", "1")
    expect_exit_zero(program, "a click on the exit button after the restart")


CASES = {"screen": case_screen, "draw": case_draw, "members": case_members,
         "announcement-escape": case_announcement_escape, "output": case_output, "console": case_console}


def main(argv):
    if len(argv) != 3 or argv[2] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    raffle_folder, case = os.path.abspath(argv[1]), argv[2]

    def body():
        with XSession(launcher=[WINE]) as session:
            CASES[case](session, raffle_folder)

    return run_reported(case, body)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
