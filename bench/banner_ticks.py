#!/usr/bin/env python3
"""Instructions the raffle spends on one banner tick, under callgrind on Xvfb.

usage: banner_ticks.py BANNER_PROBE [TICKS]

Runs the raffle's copy with bench/banner_probe.cpp twice under callgrind, each from an
empty folder on an X server of its own: once for 200 ticks of the banner and once for 200 +
TICKS (default 1000). The probe ends the program after its ticks, so the two runs share
their start-up and the difference of their totals is what TICKS ticks cost the process at
rest: the timer, the event loop, the scroll and the requests to the X server. Instruction
counts do not change with the machine's load.
"""

import os
import subprocess
import sys
import tempfile

from xsession import VirtualScreen

GOAL_PER_TICK = 5000
FIRST = 200


def instructions(probe, ticks):
    """callgrind's total of instructions over a run of the probe that ends after `ticks`."""
    with VirtualScreen() as screen:
        out = os.path.join(screen.workdir, "callgrind.out")
        env = dict(screen.env, RAFFLE_BANNER_TICKS=str(ticks))
        result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", probe],
                                cwd=tempfile.mkdtemp(dir=screen.workdir), env=env, capture_output=True,
                                text=True, timeout=600)
        if result.returncode != 0 or f"banner ticks {ticks}" not in result.stdout:
            raise SystemExit(f"banner_ticks: the probe failed ({result.returncode}):\n{result.stderr[-2000:]}")
        with open(out) as counts:
            for line in counts:
                if line.startswith("totals:") or line.startswith("summary:"):
                    return int(line.split()[1])
    raise SystemExit("banner_ticks: no total in callgrind's output")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    probe = os.path.abspath(sys.argv[1])
    ticks = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    short = instructions(probe, FIRST)
    long = instructions(probe, FIRST + ticks)
    per_tick = (long - short) / ticks
    verdict = "met" if per_tick <= GOAL_PER_TICK else "MISSED"
    print(f"banner, {ticks} ticks under callgrind: {per_tick:,.0f} instructions per tick "
          f"(goal <= {GOAL_PER_TICK:,}: {verdict})")


if __name__ == "__main__":
    main()
