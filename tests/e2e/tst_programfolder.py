#!/usr/bin/env python3
"""The program kept in a folder whose name GBK cannot spell ("한국어"), on its own X screen.

usage: tst_programfolder.py RAFFLE_EXECUTABLE

The operator chooses a prize picture kept in another folder through the real picture
chooser, which must leave the working directory in the program's folder; then sets up
members mode with a member list typed into the panel, and a listed card is entered on the
on-screen keypad. The member file and the daily file must be beside the program, byte for
byte, and neither may appear in the picture's folder or in the folder the program was
started from.

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine).
"""

import glob
import os
import shutil
import subprocess
import sys

from xsession import TestFailure, near, poll, run_in_session
from tst_wholeprogram import (UI_TIMEOUT_S, apply_settings, choose_members, enter_card, expect_screen,
                              open_panel, read_bytes, start_and_wait_drawn, start_button_is_coloured,
                              start_button_is_grey)

PROGRAM_FOLDER_NAME = "한국어"
# File names follow the system's own file-name encoding; the contents are GBK.
MEMBER_FILE = "会员资料.txt"
DAILY_FILE = "当天会员.txt"

# The settings panel (分组框1 at (721, 44) on the full-screen main window) and the first
# prize's picture box in it (图片框2 at (72, 59), 25 x 25): its centre on the screen.
FIRST_PICTURE_BOX = (721 + 72 + 12, 44 + 59 + 12)
RED = (255, 0, 0)
# JPEG rounding of a plain red picture.
JPEG_TOLERANCE = 12
# The chooser's file-name box, relative to the chooser window's top-left corner.
CHOOSER_FILE_NAME_BOX = (309, 362)


def install_in_program_folder(session, executable):
    """The executable and its sound folder copied into a folder named PROGRAM_FOLDER_NAME;
    returns the copy."""
    installed = session.install_program(executable)
    parent = os.path.dirname(installed)
    folder = os.path.join(parent, PROGRAM_FOLDER_NAME)
    os.mkdir(folder)
    for name in os.listdir(parent):
        if name != PROGRAM_FOLDER_NAME:
            shutil.move(os.path.join(parent, name), folder)
    return os.path.join(folder, os.path.basename(installed))


def make_picture(session):
    """A small red JPEG in a folder of its own; returns its path."""
    folder = os.path.join(session.workdir, "pictures")
    os.mkdir(folder)
    picture = os.path.join(folder, "pic.jpg")
    subprocess.run(["convert", "-size", "20x20", "xc:red", picture], check=True, timeout=20)
    return picture


def choose_picture(session, program, picture):
    """Double-clicks the first picture box and answers the real chooser by typing the
    picture's full path into its file-name box."""
    before = set(session.window_ids(program.window_class))
    session.click(*FIRST_PICTURE_BOX, count=2)
    appeared = poll(lambda: set(session.window_ids(program.window_class)) - before, UI_TIMEOUT_S, 0.2)
    if not appeared:
        raise TestFailure("a double-click on the first picture box opened no chooser")
    chooser = next(iter(appeared))
    x, y, _, _ = session.window_ids(program.window_class)[chooser]
    session.run("xdotool", "windowfocus", "--sync", chooser)
    session.click(x + CHOOSER_FILE_NAME_BOX[0], y + CHOOSER_FILE_NAME_BOX[1])
    session.run("xdotool", "type", "--delay", "20", picture)
    session.run("xdotool", "key", "Return")
    if not poll(lambda: chooser not in session.window_ids(program.window_class), UI_TIMEOUT_S, 0.2):
        raise TestFailure("the chooser stayed open after Return")
    expect_screen(session, "the chosen picture in the first picture box",
                  lambda s: near(s.pixel(*FIRST_PICTURE_BOX), RED, JPEG_TOLERANCE))


def listing(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else "no folder"


def run(session, executable):
    installed = install_in_program_folder(session, executable)
    program_folder = os.path.dirname(installed)
    member_file = os.path.join(program_folder, MEMBER_FILE)
    daily_file = os.path.join(program_folder, DAILY_FILE)
    picture = make_picture(session)
    picture_folder = os.path.dirname(picture)

    program = start_and_wait_drawn(session, installed)
    start_folders = glob.glob(os.path.join(session.workdir, "cwd-*"))
    if len(start_folders) != 1:
        raise TestFailure(f"cannot tell the start folder among {start_folders}")

    open_panel(session)
    choose_picture(session, program, picture)
    # The chooser moves nothing: whatever the program finds through its working directory
    # stays where it was.
    working = os.readlink(f"/proc/{program.process.pid}/cwd")
    if os.path.realpath(working) != os.path.realpath(program_folder):
        raise TestFailure(f"the chooser left the working directory at {working}, not in the program's folder")

    choose_members(session, ["1001", "2002"])
    apply_settings(session)
    if read_bytes(member_file) != b"1001\r\n2002":
        raise TestFailure(f"member file beside the program after apply: {read_bytes(member_file)!r}; "
                          f"beside the program: {listing(program_folder)}; "
                          f"in the picture's folder: {listing(picture_folder)}")
    expect_screen(session, "the start button waiting for a card", start_button_is_grey)

    enter_card(session, "2002")
    expect_screen(session, "the start button enabled by the card", start_button_is_coloured)
    if read_bytes(daily_file) != b"2002\r\n":
        raise TestFailure(f"daily file beside the program: {read_bytes(daily_file)!r}; "
                          f"in the picture's folder: {listing(picture_folder)}")

    for folder in (picture_folder, start_folders[0]):
        strays = [name for name in (MEMBER_FILE, DAILY_FILE) if os.path.lexists(os.path.join(folder, name))]
        if strays:
            raise TestFailure(f"{strays} written into {folder}")
    if program.process.poll() is not None:
        raise TestFailure("the program ended on its own")


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    return run_in_session("program-folder", run, os.path.abspath(argv[1]))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
