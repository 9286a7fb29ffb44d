#!/usr/bin/env python3
"""The real raffle executable on its own X screen, looked at and operated as a person would.

usage: tst_wholeprogram.py RAFFLE_EXECUTABLE CASE
  screen       the start screen: the window's place and size, the legend's colours, the
               start button's disabled picture, the black banner strip, which is the main
               window's only X child window
  escape       Escape ends the program with exit status 0
  exit-button  a click on the exit button ends the program with exit status 0
  everyone     the operator opens the settings panel, sets the prizes and applies them;
               two draws from the start button to the announcement, released in between
               from the hidden release spot
  members      members mode with a member list typed into the panel; a card typed on the
               on-screen keypad plays once and is turned away the second time, and is let
               through again after the operator clears the daily record; the member and
               daily files byte for byte afterwards
  camera       the camera panel on a machine without a camera: a black view (never a test
               pattern), a snapshot and a save into okpic as a black 250 x 250 JPEG
  announcement-escape
               Escape while the congratulation window is up closes that window only: the
               program goes on, and the next draw is released and runs the power bar
  messages     after each kind of message (the about box, both photo messages, both card
               refusals) the message takes Return and the next hover on the start button
               runs the power bar, with no click on the main window in between
  card-reader  members mode with cards swiped as a reader types them (digits and Return,
               no touch on the screen): accepted, a draw, the next card accepted after the
               landing, a swipe during a pending turn dropped, a repeat refused and the
               swipe after the refusal accepted
  members-restart
               members mode applied with a member list, then the program is killed (SIGKILL);
               started again it shows 会员 chosen, and after an apply as it stands a swipe of
               the listed card frees the start button
  sound-stall  the background music plays into a sound server that then stops answering
               (SIGSTOP): a draw runs to its end, jingle and music included, the next draw
               is released, and the exit button ends the program with exit status 0
  ledger-restart
               the operator applies, two draws, then the program is killed (SIGKILL); started
               again it shows the same legend and prize rows, its ledger holds both landings,
               and after an apply the next draw goes on counting
  prize-plan   the operator gives every prize opening hours that begin at the next minute
               in the prize plan's dialog and applies: the legend reads "谢谢参与" for all
               four, a draw announces "谢谢参与" and takes no stock, the raffle is not over;
               when the hours open the legend shows the prizes again by itself
  console-void one of each prize and draws until two are awarded; the operator opens the
               console from the settings panel, chooses the newest award and voids it with the
               first reason, confirmed with the keyboard; the legend shows the prize again,
               the ledger counts one winner, the export lists the void, Escape closes the
               console, and after a kill (SIGKILL) and a restart all of it is still so

No window manager runs: the program itself must hand the keyboard to each window it shows
and back to the main window when that window goes.

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine).
"""

import csv
import math
import os
import re
import signal
import sqlite3
import subprocess
import sys
import time

from xsession import TestFailure, near, poll, run_in_session

MAPPED_TIMEOUT_S = 15
DRAWN_TIMEOUT_S = 10
EXIT_TIMEOUT_S = 10

# Fill colours of the legend's four colour blocks, sampled at their centres.
LEGEND_BLOCKS = {
    (664, 72): (236, 134, 125),
    (664, 144): (252, 228, 133),
    (875, 72): (91, 190, 198),
    (874, 144): (187, 128, 176),
}
COLOUR_TOLERANCE = 3

START_BUTTON_CENTRE = (597, 483)
# Channels of a grey pixel differ by at most this much. The enabled picture is orange and
# the window's face colour (236, 233, 216) differs by 20.
GREY_SPREAD = 10

# Points of the banner strip outside its white text (the text starts at x 96).
BANNER_STRIP = [(10, 760), (50, 735), (1015, 735), (1015, 766)]

EXIT_BUTTON_CENTRE = (1005, 16)

# The operator's hidden spots and the settings panel's controls, in screen pixels (the
# main window covers the screen from (0, 0)).
SETTINGS_SPOT = (1005, 41)
RELEASE_SPOT = (812, 612)
# Points inside the open settings panel that show its plain face.
PANEL_FACE_POINTS = [(730, 230), (1012, 300), (726, 450)]
PANEL_FACE = (236, 236, 236)
QUANTITY_BOXES = [(973, 118), (973, 146), (973, 174), (973, 202)]
MEMBERS_RADIO = (911, 265)
MEMBER_BOX = (873, 443)
APPLY_BUTTON = (869, 616)
CLEAR_BUTTON = (955, 518)
# The card entry and the keypad below it.
CARD_BOX = (800, 213)
CARD_CONFIRM = (942, 214)
KEYPAD_KEYS = {"7": (747, 261), "8": (792, 261), "9": (836, 261), "4": (747, 296), "5": (791, 296),
               "6": (836, 296), "1": (747, 330), "2": (791, 330), "3": (837, 330), "0": (768, 364)}
KEYPAD_FACE_POINT = (722, 382)

# The camera panel: the button in the settings panel that opens it, its capsule buttons and
# the camera view's area.
CAMERA_BUTTON = (869, 563)
SNAPSHOT_BUTTON = (978, 441)
SAVE_BUTTON = (978, 547)
CAMERA_VIEW = (746, 82, 250, 250)
# The settings panel's background music check box.
MUSIC_CHECK_BOX = (769, 521)

# The about badge, and a point of the power bar's scale just above its bottom: covered by
# the orange cover picture while the bar is empty, green once the bar runs.
ABOUT_BADGE = (936, 16)
POWER_BAR_BOTTOM = (595, 420)
BAR_TIMEOUT_S = 1.5
BACKGROUND = (300, 650)

# The congratulation window: 450 x 281, centred by the integer formula.
CONGRATULATION = (287, 243, 450, 281)
# A spin lasts from about 5 to about 35 seconds; the announcement two more.
SPIN_TIMEOUT_S = 60
ANNOUNCEMENT_TIMEOUT_S = 10
UI_TIMEOUT_S = 5


def start_button_samples():
    cx, cy = START_BUTTON_CENTRE
    points = [(cx, cy)]
    for radius in (15, 28, 40):
        for step in range(8):
            angle = step * math.pi / 4
            points.append((round(cx + radius * math.cos(angle)), round(cy + radius * math.sin(angle))))
    return points


def screen_faults(screen):
    """What differs from the start screen, one line per group of samples; empty when it
    matches."""
    faults = []

    def check(what, points, fits, expectation):
        wrong = [(point, screen.pixel(*point)) for point in points if not fits(point, screen.pixel(*point))]
        if wrong:
            shown = ", ".join(f"{point}: {colour}" for point, colour in wrong[:4])
            more = f" and {len(wrong) - 4} more" if len(wrong) > 4 else ""
            faults.append(f"{what}: {len(wrong)} of {len(points)} samples are not {expectation} ({shown}{more})")

    for point, expected in LEGEND_BLOCKS.items():
        check(f"legend block at {point}", [point], lambda _, c: near(c, expected, COLOUR_TOLERANCE), str(expected))
    check("start button", start_button_samples(), lambda _, c: max(c) - min(c) <= GREY_SPREAD,
          "grey (the disabled picture)")
    check("banner strip", BANNER_STRIP, lambda _, c: c == (0, 0, 0), "black")
    return faults


def start_button_is_grey(screen):
    return all(max(c) - min(c) <= GREY_SPREAD for c in (screen.pixel(*p) for p in start_button_samples()))


def start_button_is_coloured(screen):
    coloured = [p for p in start_button_samples() if max(screen.pixel(*p)) - min(screen.pixel(*p)) > GREY_SPREAD]
    return len(coloured) > len(start_button_samples()) // 2


def panel_is_open(screen):
    return all(screen.pixel(*p) == PANEL_FACE for p in PANEL_FACE_POINTS)


def expect_screen(session, what, condition, timeout=UI_TIMEOUT_S):
    """Looks at the screen until `condition(screen)` holds; fails with a saved screenshot."""
    if not poll(lambda: condition(session.screenshot()), timeout, 0.2):
        shot = os.path.abspath(f"e2e-{what.replace(' ', '-')}.png")
        session.save_screenshot(shot)
        raise TestFailure(f"the screen does not show {what}; screenshot: {shot}")


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def open_panel(session):
    session.click(*SETTINGS_SPOT, count=2)
    expect_screen(session, "the settings panel open", panel_is_open)


def apply_settings(session):
    session.click(*APPLY_BUTTON)
    expect_screen(session, "the settings panel closed", lambda s: not panel_is_open(s))


def replace_text(session, at, text):
    """Clicks into a box, selects everything in it and types `text` over it."""
    session.click(*at)
    session.run("xdotool", "key", "ctrl+a")
    session.run("xdotool", "type", "--delay", "30", text)


def choose_members(session, members):
    """In the open settings panel: members mode, and the member box typed one card a line."""
    session.click(*MEMBERS_RADIO)
    session.click(*MEMBER_BOX)
    for i, member in enumerate(members):
        if i:
            session.run("xdotool", "key", "Return")
        session.run("xdotool", "type", "--delay", "30", member)


def draw(session, program):
    """The mouse rests on the enabled start button while the power bar runs, then clicks; the
    needle spins, the congratulation window comes and goes, the start button turns grey."""
    expect_screen(session, "the start button enabled", start_button_is_coloured)
    x, y = START_BUTTON_CENTRE
    # Over the background first, so that arriving on the button gives it the focus.
    session.run("xdotool", "mousemove", "300", "650")
    time.sleep(0.1)
    session.run("xdotool", "mousemove", str(x), str(y))
    time.sleep(0.6)
    session.run("xdotool", "click", "1")
    # Off the button, so that its hover picture does not hide the disabled one.
    session.run("xdotool", "mousemove", "300", "650")
    expect_screen(session, "the start button disabled during the spin", start_button_is_grey)

    def announced():
        if program.process.poll() is not None:
            raise TestFailure(f"the program ended during the spin:\n{program.output()}")
        return CONGRATULATION in session.visible_windows(program.window_class)

    if not poll(announced, SPIN_TIMEOUT_S, 0.2):
        raise TestFailure(f"no congratulation window within {SPIN_TIMEOUT_S} s of the click")
    # The window's white message over its red picture: the window is listed once it is mapped,
    # and its first paint may follow a moment later (under Wine, after the next shot).
    def message_shown():
        shot = session.screenshot()
        return any(shot.pixel(x, y) == (255, 255, 255) for x in range(300, 720, 3) for y in range(420, 490, 3))

    if not poll(message_shown, 3, 0.2):
        raise TestFailure("the congratulation window shows no message")
    if not poll(lambda: not announced(), ANNOUNCEMENT_TIMEOUT_S, 0.2):
        raise TestFailure("the congratulation window stayed up")
    expect_screen(session, "the start button disabled after the draw", start_button_is_grey)


def enter_card(session, digits):
    session.click(*CARD_BOX)
    expect_screen(session, "the keypad", lambda s: s.pixel(*KEYPAD_FACE_POINT) != (0, 0, 0)
                  and not near(s.pixel(*KEYPAD_FACE_POINT), (250, 163, 48), 60))
    for digit in digits:
        session.click(*KEYPAD_KEYS[digit])
    session.click(*CARD_CONFIRM)


def start_and_wait_drawn(session, executable, args=(), user=None):
    """Starts the program (with the arguments, as the user: see XSession.start_program) and
    returns it once its main window covers the screen and shows the start screen."""
    program = session.start_program(executable, args, user)

    def full_screen_window():
        if program.process.poll() is not None:
            raise TestFailure(f"the program ended at start with status {program.process.returncode}:\n"
                              + program.output())
        return (0, 0, 1024, 768) in session.visible_windows(program.window_class)

    if not poll(full_screen_window, MAPPED_TIMEOUT_S):
        raise TestFailure("no visible 1024x768 window at (0, 0); windows of the program: "
                          f"{session.visible_windows(program.window_class)}")

    # Painting follows the mapping; look until the screen is complete or time runs out.
    faults = []

    def drawn():
        nonlocal faults
        faults = screen_faults(session.screenshot())
        return not faults

    if not poll(drawn, DRAWN_TIMEOUT_S, 0.25):
        shot = os.path.abspath("e2e-start-screen.png")
        session.save_screenshot(shot)
        raise TestFailure("the start screen differs:\n  " + "\n  ".join(faults) + f"\nscreenshot: {shot}")
    return program


def expect_exit_zero(program, action):
    status = program.wait_exit(EXIT_TIMEOUT_S)
    if status is None:
        raise TestFailure(f"still running {EXIT_TIMEOUT_S} s after {action}")
    if status != 0:
        raise TestFailure(f"exit status {status} after {action}:\n" + program.output())


def window_properties(session, window_id):
    """The window's name and whether it carries an icon, as a taskbar would read them."""
    shown = session.run("xprop", "-id", window_id, "_NET_WM_NAME", "WM_NAME", "_NET_WM_ICON")
    names = dict(re.findall(r"^(_NET_WM_NAME|WM_NAME)\([A-Z0-9_]+\) = (.*)$", shown, re.M))
    return names, "Icon (" in shown


def expect_untitled_with_icon(session, window_id, what):
    names, has_icon = window_properties(session, window_id)
    if names.get("_NET_WM_NAME") not in ("", '""'):
        raise TestFailure(f"the {what} is titled {names.get('_NET_WM_NAME')!r} in _NET_WM_NAME, not empty")
    if names.get("WM_NAME", "") not in ("", '""'):
        raise TestFailure(f"the {what} is titled {names['WM_NAME']!r} in WM_NAME, not empty")
    if not has_icon:
        raise TestFailure(f"the {what} carries no icon for the taskbar")


def window_at(session, program, geometry):
    return next((wid for wid, place in session.window_ids(program.window_class).items() if place == geometry), None)


def child_windows(session, window_id):
    """The geometries (x, y, width, height, relative to the window) of its X child windows."""
    tree = session.run("xwininfo", "-children", "-id", window_id)
    return [tuple(map(int, found)) for found in re.findall(r"^\s+0x[0-9a-f]+ .*?\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)",
                                                              tree, re.M)]


def case_screen(session, executable):
    program = start_and_wait_drawn(session, executable)
    main_window = window_at(session, program, (0, 0, 1024, 768))
    expect_untitled_with_icon(session, main_window, "main window")
    # The banner strip is the main window's one X window: every other control is drawn into
    # the main window itself (an X window for each would cost the start round trips each).
    children = child_windows(session, main_window)
    if children != [(1024, 40, 0, 728)]:
        raise TestFailure(f"the main window's X child windows are {children}, not the banner strip alone")
    if program.process.poll() is not None:
        raise TestFailure("the program ended on its own")


def bar_runs(session):
    """From the window background onto the start button: the power bar must start running,
    which it does only when the start button gains the keyboard focus."""
    session.run("xdotool", "mousemove", str(BACKGROUND[0]), str(BACKGROUND[1]))
    time.sleep(0.15)
    session.run("xdotool", "mousemove", str(START_BUTTON_CENTRE[0]), str(START_BUTTON_CENTRE[1]))

    def green():
        r, g, b = session.screenshot().pixel(*POWER_BAR_BOTTOM)
        return g > r + 60

    running = poll(green, BAR_TIMEOUT_S, 0.1)
    session.run("xdotool", "mousemove", str(BACKGROUND[0]), str(BACKGROUND[1]))
    return running


def expect_bar_runs(session, after):
    if not bar_runs(session):
        shot = os.path.abspath(f"e2e-bar-after-{after.replace(' ', '-')}.png")
        session.save_screenshot(shot)
        raise TestFailure(f"after {after} the power bar does not run on the start button; screenshot: {shot}")


def new_message_box(session, program, before, title):
    """Waits for a message box titled `title` and returns its id."""
    appeared = poll(lambda: set(session.window_ids(program.window_class)) - before, UI_TIMEOUT_S, 0.2)
    if not appeared:
        raise TestFailure(f"no message box titled {title!r}")
    box = next(iter(appeared))
    shown = session.run("xdotool", "getwindowname", box).strip()
    if shown != title:
        raise TestFailure(f"the message box is titled {shown!r}, not {title!r}")
    return box


def swipe(session, card):
    """A card reader: the digits, then Return, into whatever holds the keyboard."""
    session.run("xdotool", "type", "--delay", "20", card)
    session.run("xdotool", "key", "Return")


def released_draw_possible(session, program):
    expect_screen(session, "the start button enabled", start_button_is_coloured)
    if program.process.poll() is not None:
        raise TestFailure("the program ended on its own")


def case_announcement_escape(session, executable):
    program = start_and_wait_drawn(session, session.install_program(executable))
    open_panel(session)
    apply_settings(session)
    expect_screen(session, "the start button enabled", start_button_is_coloured)
    session.run("xdotool", "mousemove", str(BACKGROUND[0]), str(BACKGROUND[1]))
    time.sleep(0.1)
    session.run("xdotool", "mousemove", str(START_BUTTON_CENTRE[0]), str(START_BUTTON_CENTRE[1]))
    time.sleep(0.3)
    session.run("xdotool", "click", "1")
    session.run("xdotool", "mousemove", str(BACKGROUND[0]), str(BACKGROUND[1]))

    def announcement():
        if program.process.poll() is not None:
            raise TestFailure(f"the program ended during the spin:\n{program.output()}")
        return window_at(session, program, CONGRATULATION)

    window_id = poll(announcement, SPIN_TIMEOUT_S, 0.1)
    if not window_id:
        raise TestFailure(f"no congratulation window within {SPIN_TIMEOUT_S} s of the click")
    expect_untitled_with_icon(session, window_id, "congratulation window")
    session.run("xdotool", "key", "Escape")
    if not poll(lambda: window_at(session, program, CONGRATULATION) is None, 1.0, 0.1):
        raise TestFailure("Escape left the congratulation window up")
    # The announcement's two seconds run out; the landing goes on and the program stays.
    time.sleep(2.5)
    if program.process.poll() is not None:
        raise TestFailure(f"Escape during the announcement ended the program (status {program.process.returncode})")
    if window_at(session, program, (0, 0, 1024, 768)) is None:
        raise TestFailure("Escape during the announcement closed the main window")
    session.click(*RELEASE_SPOT, count=2)
    released_draw_possible(session, program)
    expect_bar_runs(session, "the announcement closed with Escape")


def case_messages(session, executable):
    installed = session.install_program(executable)
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    apply_settings(session)
    expect_bar_runs(session, "the settings were applied")

    def message(action, title, what):
        before = set(session.window_ids(program.window_class))
        action()
        close_message_box(session, program, before, title)
        expect_bar_runs(session, what)

    message(lambda: session.click(*ABOUT_BADGE), "关于 幸运大转盘", "the about box")

    open_panel(session)
    session.click(*CAMERA_BUTTON)
    message(lambda: session.click(*SAVE_BUTTON), "信息：", "the photo message without a snapshot")
    session.click(*SNAPSHOT_BUTTON)
    message(lambda: session.click(*SAVE_BUTTON), "信息：", "the photo saved message")

    # Members mode with a turn pending, so that the start button stays free through the
    # refusals that follow.
    choose_members(session, ["1001"])
    apply_settings(session)
    enter_card(session, "1001")
    expect_screen(session, "the start button enabled by the card", start_button_is_coloured)
    message(lambda: enter_card(session, "9"), "友情提示", "the not-a-member message")
    message(lambda: enter_card(session, "1001"), "友情提示", "the already-taken-part message")
    if program.process.poll() is not None:
        raise TestFailure("the program ended on its own")


def case_card_reader(session, executable):
    installed = session.install_program(executable)
    daily_file = os.path.join(os.path.dirname(installed), "当天会员.txt")
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    choose_members(session, ["1001", "2002", "3003"])
    apply_settings(session)
    expect_screen(session, "the start button waiting for a card", start_button_is_grey)

    def expect_daily(expected, when):
        if not poll(lambda: read_bytes(daily_file) == expected, UI_TIMEOUT_S, 0.1):
            raise TestFailure(f"daily file {when}: {read_bytes(daily_file)!r}, not {expected!r}")

    swipe(session, "1001")
    expect_screen(session, "the start button enabled by the first swipe", start_button_is_coloured)
    expect_daily(b"1001\r\n", "after the first swipe")

    # A swipe while the turn is pending is dropped: not checked, not kept for the next card.
    before = set(session.window_ids(program.window_class))
    swipe(session, "2002")
    time.sleep(0.5)
    expect_daily(b"1001\r\n", "after a swipe during a pending turn")
    if set(session.window_ids(program.window_class)) - before:
        raise TestFailure("a swipe during a pending turn was checked")

    draw(session, program)
    swipe(session, "2002")
    expect_screen(session, "the start button enabled by the swipe after the landing", start_button_is_coloured)
    expect_daily(b"1001\r\n2002\r\n", "after the second swipe")
    draw(session, program)

    before = set(session.window_ids(program.window_class))
    swipe(session, "1001")
    close_message_box(session, program, before, "友情提示")
    expect_screen(session, "the start button still waiting after the refusal", start_button_is_grey)
    swipe(session, "3003")
    expect_screen(session, "the start button enabled by the swipe after the refusal", start_button_is_coloured)
    expect_daily(b"1001\r\n2002\r\n3003\r\n", "after the swipe that followed the refusal")
    if program.process.poll() is not None:
        raise TestFailure("the program ended on its own")


def case_escape(session, executable):
    program = start_and_wait_drawn(session, executable)
    # The main window makes itself active when shown, so the key reaches it without a click.
    session.run("xdotool", "key", "Escape")
    expect_exit_zero(program, "Escape")


def case_exit_button(session, executable):
    program = start_and_wait_drawn(session, executable)
    x, y = EXIT_BUTTON_CENTRE
    session.run("xdotool", "mousemove", str(x), str(y), "click", "1")
    expect_exit_zero(program, "a click on the exit button")


def case_everyone(session, executable):
    program = start_and_wait_drawn(session, session.install_program(executable))
    open_panel(session)
    # Two of the first prize; the other three keep one each.
    replace_text(session, QUANTITY_BOXES[0], "2")
    apply_settings(session)
    draw(session, program)
    session.click(*RELEASE_SPOT, count=2)
    draw(session, program)
    session.click(*RELEASE_SPOT, count=2)
    expect_screen(session, "the start button released again", start_button_is_coloured)
    if program.process.poll() is not None:
        raise TestFailure("the program ended on its own")


def case_members(session, executable):
    installed = session.install_program(executable)
    folder = os.path.dirname(installed)
    # File names follow the system's own file-name encoding; the contents are GBK.
    member_file = os.path.join(folder, "会员资料.txt")
    daily_file = os.path.join(folder, "当天会员.txt")
    program = start_and_wait_drawn(session, installed)

    open_panel(session)
    choose_members(session, ["1001", "2002"])
    apply_settings(session)
    if read_bytes(member_file) != b"1001\r\n2002":
        raise TestFailure(f"member file after apply: {read_bytes(member_file)!r}; beside the program: "
                          f"{os.listdir(folder)}")
    expect_screen(session, "the start button waiting for a card", start_button_is_grey)

    enter_card(session, "2002")
    draw(session, program)
    if read_bytes(daily_file) != b"2002\r\n":
        raise TestFailure(f"daily file after the first card: {read_bytes(daily_file)!r}")

    # The same card again: a message turns it away and the start button stays grey.
    before = set(session.window_ids(program.window_class))
    enter_card(session, "2002")
    close_message_box(session, program, before, "友情提示")
    expect_screen(session, "the start button still disabled", start_button_is_grey)

    # The operator clears the day's record: the card is let through once more.
    open_panel(session)
    session.click(*CLEAR_BUTTON)
    if not poll(lambda: read_bytes(daily_file) is None, UI_TIMEOUT_S, 0.1):
        raise TestFailure("the clear button left the daily file")
    time.sleep(1.2)
    apply_settings(session)
    enter_card(session, "2002")
    expect_screen(session, "the start button enabled by the card after the clear", start_button_is_coloured)

    if read_bytes(member_file) != b"1001\r\n2002":
        raise TestFailure(f"member file at the end: {read_bytes(member_file)!r}")
    if read_bytes(daily_file) != b"2002\r\n":
        raise TestFailure(f"daily file at the end: {read_bytes(daily_file)!r}")
    if program.process.poll() is not None:
        raise TestFailure("the program ended on its own")


def case_members_restart(session, executable):
    installed = session.install_program(executable)
    daily_file = os.path.join(os.path.dirname(installed), "当天会员.txt")
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    choose_members(session, ["1001"])
    apply_settings(session)
    program.process.send_signal(signal.SIGKILL)
    program.wait_exit(EXIT_TIMEOUT_S)

    # The mode comes back from the ledger; the operator applies it without touching a radio.
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    apply_settings(session)
    expect_screen(session, "the start button waiting for a card", start_button_is_grey)
    swipe(session, "1001")
    expect_screen(session, "the start button enabled by the swipe", start_button_is_coloured)
    if not poll(lambda: read_bytes(daily_file) == b"1001\r\n", UI_TIMEOUT_S, 0.1):
        raise TestFailure(f"daily file after the swipe: {read_bytes(daily_file)!r}")
    if program.process.poll() is not None:
        raise TestFailure("the program ended on its own")


def camera_view_is_black(screen):
    x0, y0, width, height = CAMERA_VIEW
    return all(screen.pixel(x, y) == (0, 0, 0) for x in range(x0 + 2, x0 + width - 2, 8)
               for y in range(y0 + 2, y0 + height - 2, 8))


def close_message_box(session, program, before, title):
    """Waits for a new window of the program titled `title` and presses Return: the box
    must hold the keyboard by itself, since no window manager would give it to the box."""
    box = new_message_box(session, program, before, title)
    session.run("xdotool", "key", "Return")
    if not poll(lambda: box not in session.window_ids(program.window_class), UI_TIMEOUT_S, 0.2):
        raise TestFailure(f"the message box titled {title!r} stayed open after Return")


def case_camera(session, executable):
    installed = session.install_program(executable)
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    session.click(*CAMERA_BUTTON)
    # Give a camera back end time to show a picture, had it wrongly started one.
    time.sleep(1.5)
    expect_screen(session, "a black camera view", camera_view_is_black)
    session.click(*SNAPSHOT_BUTTON)
    before = set(session.window_ids(program.window_class))
    session.click(*SAVE_BUTTON)
    close_message_box(session, program, before, "信息：")

    # The program made its own folder the working directory at start.
    archive = os.path.join(os.path.dirname(installed), "okpic")
    saved = sorted(os.listdir(archive)) if os.path.isdir(archive) else []
    if len(saved) != 1 or not saved[0].endswith("秒.jpg"):
        raise TestFailure(f"okpic holds {saved}, not one photo named by the time of day")
    described = session.run("convert", os.path.join(archive, saved[0]), "-format", "%w %h %[fx:maxima]", "info:")
    width, height, brightest = described.split()
    if (width, height) != ("250", "250") or float(brightest) > 0.05:
        raise TestFailure(f"the photo is {width}x{height} with brightest value {brightest}, not a black 250x250")
    if program.process.poll() is not None:
        raise TestFailure("the program ended on its own")


def case_sound_stall(session, executable):
    # The tune and the jingle that ship beside the program.
    installed = session.install_program(executable)
    session.start_sound_server()
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    session.click(*MUSIC_CHECK_BOX)
    apply_settings(session)
    if not poll(lambda: session.run("pactl", "list", "short", "sink-inputs").strip(), UI_TIMEOUT_S, 0.2):
        raise TestFailure("the music does not play:\n" + program.output())
    session.stop_sound_server()
    # The landing plays the jingle and then the music again, into the stopped server.
    draw(session, program)
    session.click(*RELEASE_SPOT, count=2)
    released_draw_possible(session, program)
    x, y = EXIT_BUTTON_CENTRE
    session.run("xdotool", "mousemove", str(x), str(y), "click", "1")
    expect_exit_zero(program, "a click on the exit button while the sound server does not answer")


# The legend's names and pictures (the settings panel closed), and the open panel's four
# prize rows (colour, picture, name, quantity): left, top, right, bottom.
LEGEND_AREA = (630, 50, 1020, 170)
PRIZE_ROWS_AREA = (730, 100, 1012, 216)


def save_screen(screen, path):
    """Writes a screenshot taken earlier as a PNG file."""
    subprocess.run(["convert", "-size", "1024x768", "-depth", "8", "rgb:-", path], input=screen.rgb, check=True,
                   timeout=20)


def area_pixels(screen, area):
    left, top, right, bottom = area
    return [screen.pixel(x, y) for y in range(top, bottom) for x in range(left, right)]


def ledger_counts(folder):
    """The current event's winner count and award rows, from the ledger beside the program."""
    with sqlite3.connect(os.path.join(folder, "raffle.db")) as db:
        event, winners = db.execute("SELECT id, winner_count FROM events ORDER BY id DESC LIMIT 1").fetchone()
        awards = db.execute("SELECT count(*) FROM landings WHERE event_id = ? AND slot IS NOT NULL",
                            (event,)).fetchone()[0]
        landings = db.execute("SELECT count(*) FROM landings WHERE event_id = ?", (event,)).fetchone()[0]
    return winners, awards, landings


def case_ledger_restart(session, executable):
    # The real picture chooser, answered as in the program-folder test.
    from tst_programfolder import choose_picture, make_picture

    installed = session.install_program(executable)
    folder = os.path.dirname(installed)
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    for box, quantity in zip(QUANTITY_BOXES, ("3", "2", "2", "1")):
        replace_text(session, box, quantity)
    choose_picture(session, program, make_picture(session))
    apply_settings(session)
    draw(session, program)
    session.click(*RELEASE_SPOT, count=2)
    draw(session, program)
    # Released, so that a prize the draws used up reads "谢谢参与", as it does after a restart.
    session.click(*RELEASE_SPOT, count=2)
    expect_screen(session, "the start button released", start_button_is_coloured)
    legend_screen = session.screenshot()
    legend = area_pixels(legend_screen, LEGEND_AREA)
    open_panel(session)
    rows_screen = session.screenshot()
    rows = area_pixels(rows_screen, PRIZE_ROWS_AREA)
    winners, awards, landings = ledger_counts(folder)
    if landings != 2 or winners != awards:
        raise TestFailure(f"after two draws the ledger holds {landings} landings, {awards} awards and a winner "
                          f"count of {winners}")

    program.process.send_signal(signal.SIGKILL)
    program.wait_exit(EXIT_TIMEOUT_S)
    program = start_and_wait_drawn(session, installed)
    if area_pixels(session.screenshot(), LEGEND_AREA) != legend:
        shot = os.path.abspath("e2e-ledger-legend.png")
        session.save_screenshot(shot)
        save_screen(legend_screen, os.path.abspath("e2e-ledger-legend-before.png"))
        raise TestFailure(f"the legend differs from before the kill (e2e-ledger-legend-before.png); screenshot: {shot}")
    open_panel(session)
    if area_pixels(session.screenshot(), PRIZE_ROWS_AREA) != rows:
        shot = os.path.abspath("e2e-ledger-rows.png")
        session.save_screenshot(shot)
        save_screen(rows_screen, os.path.abspath("e2e-ledger-rows-before.png"))
        raise TestFailure(f"the prize rows differ from before the kill (e2e-ledger-rows-before.png); screenshot: {shot}")
    apply_settings(session)
    draw(session, program)
    after = ledger_counts(folder)
    if after[2] != 3 or after[0] != after[1] or after[0] < winners:
        raise TestFailure(f"after the next draw the ledger holds {after[2]} landings, {after[1]} awards and a "
                          f"winner count of {after[0]} (before the kill: {winners})")


# The console: its button in the open settings panel, its place (centred, 960 x 680), the
# newest row of its list and its void button.
CONSOLE_BUTTON = (981, 81)
CONSOLE = (32, 44, 960, 680)
CONSOLE_NEWEST_ROW = (300, 277)
CONSOLE_VOID_BUTTON = (924, 700)


def ledger_voids(folder):
    """The current event's voided landings (reason, kiosk that voided) and its winner count."""
    with sqlite3.connect(os.path.join(folder, "raffle.db")) as db:
        event, winners = db.execute("SELECT id, winner_count FROM events ORDER BY id DESC LIMIT 1").fetchone()
        voids = db.execute("SELECT void_reason, voided_by IS NOT NULL FROM landings WHERE event_id = ? "
                           "AND voided_at IS NOT NULL", (event,)).fetchall()
    return winners, voids


def wait_windows(session, program, appeared, what):
    """Waits until a window of the program appears that was not among `before`, or goes."""
    if not poll(appeared, UI_TIMEOUT_S, 0.1):
        shot = os.path.abspath(f"e2e-{what.replace(' ', '-')}.png")
        session.save_screenshot(shot)
        raise TestFailure(f"{what}: windows {session.visible_windows(program.window_class)}; screenshot: {shot}")


def console_void(session, installed, export, screenshot=None):
    """The console-void case for the program at `installed`, its data folder beside it;
    export(target) writes the winners list from outside. `screenshot`: where to save the
    screen with the console open, if anywhere."""
    folder = os.path.dirname(installed)
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    for box in QUANTITY_BOXES:
        replace_text(session, box, "1")
    apply_settings(session)
    # The legend after each award, released: a used-up prize then reads "谢谢参与".
    legends = {}
    for _ in range(6):
        draw(session, program)
        session.click(*RELEASE_SPOT, count=2)
        expect_screen(session, "the start button released", start_button_is_coloured)
        awards = ledger_counts(folder)[1]
        legends[awards] = area_pixels(session.screenshot(), LEGEND_AREA)
        if awards == 2:
            break
    if 1 not in legends or 2 not in legends:
        raise TestFailure(f"six draws gave {ledger_counts(folder)[1]} awards, not two")

    open_panel(session)
    session.click(*CONSOLE_BUTTON)
    wait_windows(session, program, lambda: CONSOLE in session.visible_windows(program.window_class),
                 "the console open")
    session.click(*CONSOLE_NEWEST_ROW)
    if screenshot:
        expect_screen(session, "the newest award chosen", lambda s: s.pixel(*CONSOLE_NEWEST_ROW) != (255, 255, 255))
        session.save_screenshot(screenshot)
    before = set(session.window_ids(program.window_class))
    session.click(*CONSOLE_VOID_BUTTON)
    # The reason dialog holds the keyboard: Return takes the first reason, "未到场领取".
    wait_windows(session, program, lambda: set(session.window_ids(program.window_class)) - before,
                 "the reason dialog open")
    dialog = set(session.window_ids(program.window_class)) - before
    session.run("xdotool", "key", "Return")
    # The question that follows: yes, with its key.
    wait_windows(session, program, lambda: set(session.window_ids(program.window_class)) - before - dialog,
                 "the question open")
    session.run("xdotool", "key", "alt+y")
    wait_windows(session, program, lambda: not set(session.window_ids(program.window_class)) - before,
                 "the question answered")
    winners, voids = ledger_voids(folder)
    if winners != 1 or voids != [("未到场领取", 1)]:
        raise TestFailure(f"after the void the ledger counts {winners} winners and holds the voids {voids}")
    # Escape closes the console, a double-click on the spot the panel; the legend behind them
    # is the one of the first award alone.
    session.run("xdotool", "key", "Escape")
    wait_windows(session, program, lambda: CONSOLE not in session.visible_windows(program.window_class),
                 "the console closed with Escape")
    session.click(*SETTINGS_SPOT, count=2)
    expect_screen(session, "the settings panel closed", lambda s: not panel_is_open(s))
    expect_screen(session, "the legend without the voided award",
                  lambda s: area_pixels(s, LEGEND_AREA) == legends[1])

    exported = os.path.join(folder, "winners.csv")
    export(exported)
    with open(exported, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    if rows[0][-3:] != ["状态", "撤销原因", "撤销时间"] or len(rows) != 3:
        raise TestFailure(f"the export reads {rows}")
    states = sorted((row[-3], row[-2], bool(re.match(r"\d{4}-\d\d-\d\dT", row[-1]))) for row in rows[1:])
    if states != [("已撤销", "未到场领取", True), ("已领取", "", False)]:
        raise TestFailure(f"the export lists the states {states}: {rows}")

    program.process.send_signal(signal.SIGKILL)
    program.wait_exit(EXIT_TIMEOUT_S)
    program = start_and_wait_drawn(session, installed)
    expect_screen(session, "the legend without the voided award after the restart",
                  lambda s: area_pixels(s, LEGEND_AREA) == legends[1])
    if ledger_voids(folder) != (1, [("未到场领取", 1)]):
        raise TestFailure(f"after the restart the ledger reads {ledger_voids(folder)}")
    return program


def case_console_void(session, executable):
    from tst_dialogledger import export_from_outside

    installed = session.install_program(executable)
    console_void(session, installed,
                 lambda target: export_from_outside(session, installed, os.path.dirname(installed), target))


PLAN_BUTTON = (801, 58)


def case_prize_plan(session, executable):
    installed = session.install_program(executable)
    folder = os.path.dirname(installed)
    program = start_and_wait_drawn(session, installed)
    open_panel(session)
    for box in QUANTITY_BOXES:
        replace_text(session, box, "5")
    apply_settings(session)
    expect_screen(session, "the start button enabled", start_button_is_coloured)
    named = area_pixels(session.screenshot(), LEGEND_AREA)

    # Hours that open at a minute still to come, with time to type and apply before it.
    now = time.localtime()
    ahead = 2 if now.tm_sec >= 30 else 1
    opens = (now.tm_hour * 60 + now.tm_min + ahead) % 1440
    closes = (opens + 120) % 1440
    hours = f"{opens // 60:02d}:{opens % 60:02d}-{closes // 60:02d}:{closes % 60:02d}"
    open_panel(session)
    before = set(session.visible_windows(program.window_class))
    session.click(*PLAN_BUTTON)
    if not poll(lambda: set(session.visible_windows(program.window_class)) - before, UI_TIMEOUT_S, 0.1):
        raise TestFailure("no prize plan dialog after a click on 奖品计划")
    # The keyboard is the dialog's, on the first prize's daily limit: each prize's limit, then
    # its hours, row by row; then the zone, the last day and 确定.
    for slot in range(4):
        session.run("xdotool", "key", "Tab")
        session.run("xdotool", "type", "--delay", "30", hours)
        session.run("xdotool", "key", "Tab")
    shot = os.environ.get("RAFFLE_PLAN_SCREENSHOT")
    if shot:
        time.sleep(0.5)
        session.save_screenshot(shot)
    session.run("xdotool", "key", "Tab", "Tab", "space")
    if not poll(lambda: not set(session.visible_windows(program.window_class)) - before, UI_TIMEOUT_S, 0.1):
        raise TestFailure("the prize plan dialog stayed open after 确定")
    apply_settings(session)
    expect_screen(session, "the legend of held-back prizes", lambda s: area_pixels(s, LEGEND_AREA) != named)
    held = area_pixels(session.screenshot(), LEGEND_AREA)
    windows = set(session.visible_windows(program.window_class))

    draw(session, program)
    winners, awards, landings = ledger_counts(folder)
    with sqlite3.connect(os.path.join(folder, "raffle.db")) as db:
        stocks = [row[0] for row in db.execute("SELECT stock FROM event_prizes ORDER BY slot")]
    if (landings, awards, winners, stocks) != (1, 0, 0, [5, 5, 5, 5]):
        raise TestFailure(f"a draw while every prize is held back left {landings} landings, {awards} awards, "
                          f"{winners} winners and the stock {stocks}")
    # Not the end of the raffle: no message, and the next turn is released as ever.
    if set(session.visible_windows(program.window_class)) != windows:
        raise TestFailure(f"a window came up after the draw: {session.visible_windows(program.window_class)}")
    if area_pixels(session.screenshot(), LEGEND_AREA) != held:
        raise TestFailure("the legend changed with a draw while every prize is held back")
    session.click(*RELEASE_SPOT, count=2)
    expect_screen(session, "the start button released", start_button_is_coloured)

    # The hours open by the clock alone; the kiosk looks again every five seconds.
    wait = (opens - (time.localtime().tm_hour * 60 + time.localtime().tm_min)) % 1440 * 60 + 20
    expect_screen(session, "the prizes back in the legend", lambda s: area_pixels(s, LEGEND_AREA) == named,
                  timeout=wait)


CASES = {"screen": case_screen, "escape": case_escape, "exit-button": case_exit_button,
         "everyone": case_everyone, "members": case_members, "camera": case_camera,
         "announcement-escape": case_announcement_escape, "messages": case_messages,
         "card-reader": case_card_reader, "members-restart": case_members_restart,
         "sound-stall": case_sound_stall, "ledger-restart": case_ledger_restart,
         "console-void": case_console_void,
         "prize-plan": case_prize_plan}


def main(argv):
    if len(argv) != 3 or argv[2] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    executable, case = os.path.abspath(argv[1]), argv[2]
    return run_in_session(case, CASES[case], executable)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
