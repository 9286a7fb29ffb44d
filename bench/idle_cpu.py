#!/usr/bin/env python3
"""CPU the raffle uses while only the banner scrolls, under Xvfb.

usage: idle_cpu.py RAFFLE [SECONDS]

Starts Xvfb and the raffle from an empty folder, lets it settle, then reads the CPU time
of both processes (all threads, from the scheduler's count) over SECONDS (default 20) of
wall time and reports each as a share of one core. Nothing is clicked: the only animation
is the banner (the wheel is idle, the power bar is stopped).
"""

import os
import subprocess
import sys
import tempfile
import time

from xsession import VirtualScreen, cpu_seconds

GOAL_SHARE = 0.02


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    raffle = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    with VirtualScreen() as screen:
        program = subprocess.Popen([raffle], cwd=tempfile.mkdtemp(dir=screen.workdir), env=screen.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(3.0)
            if program.poll() is not None:
                raise SystemExit("idle_cpu: the raffle ended early")
            raffle_before, x_before = cpu_seconds(program.pid), cpu_seconds(screen.xvfb.pid)
            started = time.monotonic()
            time.sleep(seconds)
            elapsed = time.monotonic() - started
            raffle_share = (cpu_seconds(program.pid) - raffle_before) / elapsed
            x_share = (cpu_seconds(screen.xvfb.pid) - x_before) / elapsed
        finally:
            program.terminate()
            program.wait(timeout=10)
    verdict = "met" if raffle_share <= GOAL_SHARE else "MISSED"
    print(f"banner only, {elapsed:.0f} s: raffle {raffle_share * 100:.2f}% of one core, "
          f"X server {x_share * 100:.2f}% (goal raffle <= {GOAL_SHARE * 100:.0f}%: {verdict})")


if __name__ == "__main__":
    main()
