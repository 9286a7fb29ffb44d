#!/usr/bin/env python3
"""CPU the raffle uses while only the banner scrolls, under Xvfb.

usage: idle_cpu.py RAFFLE [SECONDS [RUNS]] [--against OTHER_RAFFLE]

Starts Xvfb and the raffle from an empty folder, lets it settle, then reads the CPU time
of both processes (all threads, from the scheduler's count) over SECONDS (default 20) of
wall time and reports each as a share of one core. Nothing is clicked: the only animation
is the banner (the wheel is idle, the power bar is stopped). RUNS runs (default 5), each
on an X server of its own, give the medians the goal is held to. With --against, the
other program's runs are interleaved with these (this one, the other, this one, ...), so
that both meet the same moments of a shared machine, and its medians are shown beside.
scripts/bench.sh sets bench/banner_floor beside the raffle: a program that only scrolls a
strip on the X server every 10 ms, the floor under any banner at that rate on this machine.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

from xsession import VirtualScreen, cpu_seconds

GOAL_SHARE = 0.012


def measure(raffle, seconds):
    """The raffle's and the X server's shares of one core over one run."""
    with VirtualScreen() as screen:
        program = subprocess.Popen([raffle], cwd=tempfile.mkdtemp(dir=screen.workdir), env=screen.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(3.0)
            if program.poll() is not None:
                raise SystemExit(f"idle_cpu: {raffle} ended early")
            raffle_before, x_before = cpu_seconds(program.pid), cpu_seconds(screen.xvfb.pid)
            started = time.monotonic()
            time.sleep(seconds)
            elapsed = time.monotonic() - started
            raffle_share = (cpu_seconds(program.pid) - raffle_before) / elapsed
            x_share = (cpu_seconds(screen.xvfb.pid) - x_before) / elapsed
        finally:
            program.terminate()
            program.wait(timeout=10)
    return raffle_share, x_share


def percent(share):
    return f"{share * 100:.2f}%"


def main():
    args = sys.argv[1:]
    other = None
    if "--against" in args:
        at = args.index("--against")
        if at + 1 >= len(args):
            raise SystemExit(__doc__)
        other = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    if not args:
        raise SystemExit(__doc__)
    raffle = os.path.abspath(args[0])
    seconds = float(args[1]) if len(args) > 1 else 20.0
    runs = int(args[2]) if len(args) > 2 else 5
    programs = [("this", raffle)] + ([("other", other)] if other else [])
    results = {name: [] for name, _ in programs}
    for run in range(runs):
        for name, program in programs:
            raffle_share, x_share = measure(program, seconds)
            results[name].append((raffle_share, x_share))
            label = "" if not other else f"{name:5} "
            print(f"  run {run + 1} {label}raffle {percent(raffle_share)}, X server {percent(x_share)}", flush=True)
    for name, program in programs:
        raffle_median = statistics.median(share for share, _ in results[name])
        x_median = statistics.median(share for _, share in results[name])
        line = (f"banner only, {runs} x {seconds:.0f} s, medians: raffle {percent(raffle_median)} of one core, "
                f"X server {percent(x_median)}")
        if name == "this":
            verdict = "met" if raffle_median <= GOAL_SHARE else "MISSED"
            print(f"{line} (goal raffle <= {percent(GOAL_SHARE)}: {verdict})")
        else:
            print(f"{line} ({program})")


if __name__ == "__main__":
    main()
