#!/usr/bin/env python3
"""The real raffle executable on its own X screen, looked at and operated as a person would.

usage: tst_wholeprogram.py RAFFLE_EXECUTABLE CASE
  screen       the start screen: the window's place and size, the legend's colours, the
               start button's disabled picture, the black banner strip
  escape       Escape ends the program with exit status 0
  exit-button  a click on the exit button ends the program with exit status 0

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine).
"""

import math
import os
import sys

from xsession import REQUIRED_TOOLS, SKIP_WITHOUT, SKIPPED, TestFailure, XSession, missing, near, poll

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


def start_and_wait_drawn(session, executable):
    """Starts the program and returns it once its main window covers the screen and shows
    the start screen."""
    program = session.start_program(executable)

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


def case_screen(session, executable):
    program = start_and_wait_drawn(session, executable)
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


CASES = {"screen": case_screen, "escape": case_escape, "exit-button": case_exit_button}


def main(argv):
    if len(argv) != 3 or argv[2] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    executable, case = os.path.abspath(argv[1]), argv[2]
    if missing(SKIP_WITHOUT):
        print("skipped: missing " + ", ".join(missing(SKIP_WITHOUT)))
        return SKIPPED
    if missing(REQUIRED_TOOLS):
        print(f"FAIL {case}: missing " + ", ".join(missing(REQUIRED_TOOLS)))
        return 1
    try:
        with XSession() as session:
            CASES[case](session, executable)
    except TestFailure as failure:
        print(f"FAIL {case}: {failure}")
        return 1
    print(f"PASS {case}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
