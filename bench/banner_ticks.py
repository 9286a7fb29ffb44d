#!/usr/bin/env python3
"""Instructions the raffle spends on one banner tick, under callgrind on Xvfb.

usage: banner_ticks.py BANNER_PROBE [TICKS] [--against BANNER_FLOOR]

Runs the raffle's copy with bench/banner_probe.cpp twice under callgrind, each from an
empty folder on an X server of its own: once for 200 ticks of the banner and once for 200 +
TICKS (default 1000). The probe ends the program after its ticks, so the two runs share
their start-up and the difference of their totals is what TICKS ticks cost the process at
rest: the timer, the event loop, the scroll and the requests to the X server. Instruction
counts do not change with the machine's load. With --against, bench/banner_floor is counted
the same way beside it: a timer that copies a strip on the X server and sends a column, the
least a Qt program spends on such a tick (its event loop's own share included).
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
    args = sys.argv[1:]
    floor = None
    if "--against" in args:
        at = args.index("--against")
        if at + 1 >= len(args):
            raise SystemExit(__doc__)
        floor = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    if not args:
        raise SystemExit(__doc__)
    probe = os.path.abspath(args[0])
    ticks = int(args[1]) if len(args) > 1 else 1000

    def per_tick(program):
        return (instructions(program, FIRST + ticks) - instructions(program, FIRST)) / ticks

    raffle = per_tick(probe)
    verdict = "met" if raffle <= GOAL_PER_TICK else "MISSED"
    print(f"banner, {ticks} ticks under callgrind: {raffle:,.0f} instructions per tick "
          f"(goal <= {GOAL_PER_TICK:,}: {verdict})")
    if floor:
        least = per_tick(floor)
        print(f"  the floor, bench/banner_floor: {least:,.0f} instructions per tick; the raffle spends "
              f"{raffle - least:,.0f} more ({raffle / least:.2f}x)")


if __name__ == "__main__":
    main()
