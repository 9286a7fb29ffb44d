#!/usr/bin/env python3
"""raffle-kiosk, the kiosk's wrapper: the raffle started again after a crash, never after
the operator's own exit, and given up after too many restarts within the period.

usage: tst_kiosk.py RAFFLE_KIOSK                  the wrapper around a stand-in program
       tst_kiosk.py RAFFLE_KIOSK RAFFLE_EXECUTABLE
                                                  the wrapper around the real raffle on a
                                                  private X screen: killed with SIGSEGV it
                                                  comes back, Escape ends both

The stand-in is a script that logs each start with its arguments and then ends as its plan
says: by a signal, with an exit status, or after a pause.

Exit status: 0 passed, 1 failed, 77 skipped (the real raffle's case without Xvfb or
xdotool).
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from xsession import SKIP_WITHOUT, SKIPPED, TestFailure, XSession, missing, poll  # noqa: E402

# One word a start: the first start follows the first word, and so on; the last word goes on.
STAND_IN = r"""#!/bin/bash
ulimit -c 0
echo "$$ $*" >>"$STAND_IN_LOG"
read -r -a plan <<<"$STAND_IN_PLAN"
n=$(wc -l <"$STAND_IN_LOG")
step=${plan[n - 1]:-${plan[-1]}}
case "$step" in
    segv) kill -SEGV $$ ;;
    abort) kill -ABRT $$ ;;
    kill) kill -KILL $$ ;;
    slow-segv) sleep 2.2; kill -SEGV $$ ;;
    hang) exec sleep 60 ;;
    exit*) exit "${step#exit}" ;;
esac
"""

WRAPPER_TIMEOUT_S = 40


def run_wrapper(wrapper, folder, plan, restarts=None, period=None, args=(), signal_after=None):
    """Runs the wrapper around the stand-in; returns (status, starts, stderr), where starts
    lists (pid, arguments) of each start of the stand-in."""
    stand_in = os.path.join(folder, "raffle")
    with open(stand_in, "w") as f:
        f.write(STAND_IN)
    os.chmod(stand_in, 0o755)
    log = os.path.join(folder, "starts.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, RAFFLE_KIOSK_PROGRAM=stand_in, STAND_IN_LOG=log, STAND_IN_PLAN=" ".join(plan))
    for name, value in (("RAFFLE_KIOSK_RESTARTS", restarts), ("RAFFLE_KIOSK_PERIOD", period)):
        env.pop(name, None)
        if value is not None:
            env[name] = str(value)
    process = subprocess.Popen([wrapper, *args], env=env, stderr=subprocess.PIPE, text=True)
    if signal_after is not None:
        # Once the stand-in runs, the kiosk itself is asked to stop.
        if not poll(lambda: os.path.exists(log) and os.path.getsize(log) > 0, 10):
            process.kill()
            raise TestFailure("the stand-in never started")
        time.sleep(0.3)
        process.send_signal(signal_after)
    try:
        _, stderr = process.communicate(timeout=WRAPPER_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        process.kill()
        raise TestFailure(f"the wrapper still ran after {WRAPPER_TIMEOUT_S} s with the plan {plan}")
    starts = []
    if os.path.exists(log):
        with open(log) as f:
            for line in f.read().splitlines():
                pid, _, arguments = line.partition(" ")
                starts.append((int(pid), arguments))
    return process.returncode, starts, stderr


def expect(what, actual, expected, stderr):
    if actual != expected:
        raise TestFailure(f"{what}: {actual!r}, expected {expected!r}\nthe wrapper said:\n{stderr}")


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def ended(pid):
    """Whether the process is gone or a zombie its parent has not waited for yet."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def stand_in_cases(wrapper):
    with tempfile.TemporaryDirectory(prefix="raffle-kiosk-") as folder:
        # (what, plan, restarts, period, expected starts, expected status)
        cases = [
            ("the operator's exit is final", ["exit0"], None, None, 1, 0),
            ("a crash by SIGSEGV, then by SIGKILL, then the operator's exit",
             ["segv", "kill", "exit0"], None, None, 3, 0),
            ("an error status is a crash too", ["exit1", "exit0"], None, None, 2, 0),
            ("the default limit: five restarts within a minute, then it gives up",
             ["abort"], None, None, 6, 128 + signal.SIGABRT),
            ("a lower limit", ["exit3"], 2, None, 3, 3),
            ("no restart at all allowed", ["segv"], 0, None, 1, 128 + signal.SIGSEGV),
            # Crashes 3 s apart: with a period of 2 s no restart counts against the next.
            ("restarts older than the period no longer count",
             ["slow-segv", "slow-segv", "exit0"], 1, 2, 3, 0),
            ("the same crashes within a longer period are too many",
             ["slow-segv", "slow-segv", "exit0"], 1, 60, 2, 128 + signal.SIGSEGV),
        ]
        for what, plan, restarts, period, starts_expected, status_expected in cases:
            status, starts, stderr = run_wrapper(wrapper, folder, plan, restarts, period,
                                                 args=("--data-dir", "/srv/数据 folder"))
            expect(f"{what}: starts", len(starts), starts_expected, stderr)
            expect(f"{what}: exit status", status, status_expected, stderr)
            # Every start gets the kiosk's arguments, unchanged.
            expect(f"{what}: arguments", {arguments for _, arguments in starts}, {"--data-dir /srv/数据 folder"},
                   stderr)
            gave_up = "giving up" in stderr
            expect(f"{what}: said it gave up", gave_up, status_expected != 0, stderr)

        # The kiosk asked to stop passes the signal on and starts nothing again.
        for stop in (signal.SIGTERM, signal.SIGHUP):
            status, starts, stderr = run_wrapper(wrapper, folder, ["hang"], signal_after=stop)
            expect(f"stopped by {stop.name}: starts", len(starts), 1, stderr)
            expect(f"stopped by {stop.name}: exit status", status, 128 + stop, stderr)
            if alive(starts[0][0]):
                raise TestFailure(f"the raffle still runs after the kiosk was stopped by {stop.name}")

        bad = subprocess.run([wrapper], env=dict(os.environ, RAFFLE_KIOSK_RESTARTS="five"),
                             capture_output=True, text=True, timeout=10)
        expect("a limit that is no number: exit status", bad.returncode, 2, bad.stderr)


def real_program_case(wrapper, executable):
    """The real raffle under the wrapper on a private X screen: a SIGSEGV brings a new
    raffle on the screen, Escape ends the raffle and the wrapper with 0."""
    # Imported here: it needs nothing but the standard library, yet belongs to the e2e tests.
    from tst_wholeprogram import expect_exit_zero, screen_faults  # noqa: F401
    with XSession() as session:
        installed = session.install_program(executable)
        session.env["RAFFLE_KIOSK_PROGRAM"] = installed
        kiosk = session.start_program(wrapper)

        def raffle_pids():
            found = subprocess.run(["pgrep", "-P", str(kiosk.process.pid), "-x", "raffle"],
                                   capture_output=True, text=True)
            return [int(pid) for pid in found.stdout.split()]

        def one_raffle_on_screen(other_than=None):
            """The one raffle under the wrapper, when its window covers the screen and it is
            not `other_than`."""
            if kiosk.process.poll() is not None:
                raise TestFailure(f"the wrapper ended with {kiosk.process.returncode}:\n{kiosk.output()}")
            pids = raffle_pids()
            if len(pids) != 1 or pids[0] == other_than or not alive(pids[0]):
                return None
            return pids[0] if (0, 0, 1024, 768) in session.visible_windows("raffle") else None

        first = poll(one_raffle_on_screen, 15)
        if not first:
            raise TestFailure("no raffle on the screen under the wrapper")
        if not poll(lambda: not screen_faults(session.screenshot()), 10, 0.25):
            raise TestFailure("the raffle under the wrapper shows no start screen")
        os.kill(first, signal.SIGSEGV)
        if not poll(lambda: ended(first), 10):
            raise TestFailure("the raffle survived a SIGSEGV")
        second = poll(lambda: one_raffle_on_screen(other_than=first), 20)
        if not second:
            raise TestFailure(f"no new raffle on the screen after a SIGSEGV:\n{kiosk.output()}")
        if not poll(lambda: not screen_faults(session.screenshot()), 10, 0.25):
            raise TestFailure("the restarted raffle shows no start screen")
        session.run("xdotool", "key", "Escape")
        if not poll(lambda: not alive(second), 10):
            raise TestFailure("Escape did not end the restarted raffle")
        expect_exit_zero(kiosk, "Escape in the restarted raffle")
        if "starting it again" not in kiosk.output():
            raise TestFailure("the wrapper did not say it restarted the raffle:\n" + kiosk.output())


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    wrapper = os.path.abspath(argv[1])
    try:
        if len(argv) == 2:
            stand_in_cases(wrapper)
        else:
            if missing(SKIP_WITHOUT):
                print("skipped: missing " + ", ".join(missing(SKIP_WITHOUT)))
                return SKIPPED
            real_program_case(wrapper, os.path.abspath(argv[2]))
    except TestFailure as failure:
        print(f"FAIL kiosk: {failure}")
        return 1
    print("PASS kiosk")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
