#!/usr/bin/env python3
"""raffle-kiosk.exe, the Windows kiosk's watchdog, under Wine around a stand-in that crashes
and exits as told (tests/kiosk/kiosk_standin.cpp): started again a second after a crash or an
error status, never after exit status 0, given up after too many restarts within the period
with the raffle's status, each start with the kiosk's arguments unchanged; and the raffle
ended with the watchdog.

usage: tst_installer_watchdog.py BUILD_WINDOWS     (the cross build's folder)

It runs in a Wine prefix of its own in BUILD_WINDOWS (made at the first run), whose crash
dialog is off (see WineSession.quiet_crashes).

Exit status: 0 passed, 1 failed, 77 skipped (no Wine, Xvfb or xdotool on this machine).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

from tst_installer_wine import SKIPPED, TestFailure, WineSession, missing_tools, poll, windows_path

WATCHDOG_TIMEOUT_S = 60
# Windows' status of an access violation, and the status the C run-time's abort() ends with.
ACCESS_VIOLATION = 0xC0000005
ABORTED = 3
# The watchdog's own status reaches the host as its low byte.
LOW_BYTE = 0xFF
ARGUMENTS = ("--data-dir", "C:\\数据 folder")


def run_watchdog(session, folder, plan, restarts=None, period=None, stop=False):
    """Runs the watchdog around the stand-in; returns (status, starts, stderr), where starts
    lists the arguments of each start of the stand-in."""
    log = os.path.join(folder, "starts.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(session.env, RAFFLE_KIOSK_PROGRAM=windows_path(os.path.join(folder, "kiosk_standin.exe")),
               STAND_IN_LOG=windows_path(log), STAND_IN_PLAN=" ".join(plan))
    for name, value in (("RAFFLE_KIOSK_RESTARTS", restarts), ("RAFFLE_KIOSK_PERIOD", period)):
        env.pop(name, None)
        if value is not None:
            env[name] = str(value)
    watchdog = session.start(os.path.join(folder, "raffle-kiosk.exe"), *ARGUMENTS, env=env)
    if stop:
        if not poll(lambda: os.path.exists(log) and os.path.getsize(log) > 0, 20):
            watchdog.kill()
            raise TestFailure("the stand-in never started")
        # Ended as Task Manager ends a program: no chance to pass anything on itself.
        session.wine("taskkill", "/f", "/im", "raffle-kiosk.exe", env=env, check=False)
    try:
        _, stderr = watchdog.communicate(timeout=WATCHDOG_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        watchdog.kill()
        raise TestFailure(f"the watchdog still ran after {WATCHDOG_TIMEOUT_S} s with the plan {plan}")
    starts = []
    if os.path.exists(log):
        with open(log, encoding="utf-8") as f:
            starts = [line.partition(" ")[2] for line in f.read().splitlines()]
    return watchdog.returncode, starts, stderr.decode(errors="replace")


def expect(what, actual, expected, stderr):
    if actual != expected:
        raise TestFailure(f"{what}: {actual!r}, expected {expected!r}\nthe watchdog said:\n{stderr}")


def stand_in_running(session):
    listed = session.wine("tasklist", check=False).stdout.decode(errors="replace")
    return "kiosk_standin.exe" in listed


def cases(session, folder):
    typed = " ".join(f'"{a}"' if " " in a else a for a in ARGUMENTS)
    # (what, plan, restarts, period, expected starts, expected status)
    table = [
        ("the operator's exit is final", ["exit0"], None, None, 1, 0),
        ("an access violation, then a program ended from outside, then the operator's exit",
         ["segv", "kill", "exit0"], None, None, 3, 0),
        ("an error status is a crash too", ["exit1", "exit0"], None, None, 2, 0),
        ("the default limit: five restarts within a minute, then it gives up", ["abort"], None, None, 6, ABORTED),
        ("a lower limit, given up with the raffle's status", ["exit3"], 2, None, 3, 3),
        ("no restart at all allowed", ["segv"], 0, None, 1, ACCESS_VIOLATION & LOW_BYTE),
        # Crashes 3 s apart: with a period of 2 s no restart counts against the next.
        ("restarts older than the period no longer count", ["slow-segv", "slow-segv", "exit0"], 1, 2, 3, 0),
        ("the same crashes within a longer period are too many",
         ["slow-segv", "slow-segv", "exit0"], 1, 60, 2, ACCESS_VIOLATION & LOW_BYTE),
    ]
    for what, plan, restarts, period, starts_expected, status_expected in table:
        status, starts, stderr = run_watchdog(session, folder, plan, restarts, period)
        expect(f"{what}: starts", len(starts), starts_expected, stderr)
        expect(f"{what}: exit status", status, status_expected, stderr)
        expect(f"{what}: arguments", set(starts), {typed}, stderr)
        expect(f"{what}: said it gave up", "giving up" in stderr, status_expected != 0, stderr)
        expect(f"{what}: said each restart", stderr.count("starting it again"), starts_expected - 1, stderr)

    status, starts, stderr = run_watchdog(session, folder, ["hang"], stop=True)
    expect("the watchdog ended from outside: starts", len(starts), 1, stderr)
    if not poll(lambda: not stand_in_running(session), 10, 0.5):
        raise TestFailure("the raffle still runs after its watchdog was ended")

    status, starts, stderr = run_watchdog(session, folder, ["exit0"], restarts="five")
    expect("a limit that is no number: exit status", status, 2, stderr)
    expect("a limit that is no number: starts", len(starts), 0, stderr)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(argv[1])
    if missing_tools():
        print("skipped: missing " + ", ".join(missing_tools()))
        return SKIPPED
    try:
        with tempfile.TemporaryDirectory(prefix="raffle-watchdog-") as folder, WineSession(os.path.join(build, "wine-watchdog")) as session:
            session.quiet_crashes()
            for exe in ("src/kiosk/raffle-kiosk.exe", "tests/kiosk/kiosk_standin.exe"):
                shutil.copy(os.path.join(build, exe), folder)
            cases(session, folder)
    except TestFailure as failure:
        print(f"FAIL watchdog: {failure}")
        return 1
    print("PASS watchdog")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
