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

The goal is on the banner's own tick: the instructions spent inside scrollBanner, the handler
the banner's timer calls (callgrind's --toggle-collect), without the event loop that brings the
timer's event. The whole process's count is printed beside it, and beside the floor's.
"""

import os
import subprocess
import sys
import tempfile

from xsession import VirtualScreen

GOAL_PER_TICK = 5000
FIRST = 200


BANNER_TICK = "raffle::scrollBanner*"


def instructions(probe, ticks, collect=None):
    """callgrind's total of instructions over a run of the probe that ends after `ticks`; with
    `collect`, only those spent inside the functions it names."""
    with VirtualScreen() as screen:
        out = os.path.join(screen.workdir, "callgrind.out")
        env = dict(screen.env, RAFFLE_BANNER_TICKS=str(ticks))
        only = [f"--toggle-collect={collect}"] if collect else []
        result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *only, probe],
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

    def per_tick(program, collect=None):
        return (instructions(program, FIRST + ticks, collect) - instructions(program, FIRST, collect)) / ticks

    own = per_tick(probe, BANNER_TICK)
    verdict = "met" if own <= GOAL_PER_TICK else "MISSED"
    print(f"banner, {ticks} ticks under callgrind: {own:,.0f} instructions per tick in the banner's "
          f"handler (goal <= {GOAL_PER_TICK:,}: {verdict})")
    raffle = per_tick(probe)
    print(f"  the whole process: {raffle:,.0f} instructions per tick, its event loop included")
    if floor:
        least = per_tick(floor)
        print(f"  the floor, bench/banner_floor: {least:,.0f} instructions per tick; the raffle spends "
              f"{raffle - least:,.0f} more ({raffle / least:.2f}x)")


if __name__ == "__main__":
    main()
