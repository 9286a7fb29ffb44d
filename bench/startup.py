#!/usr/bin/env python3
"""Start-up of the raffle beside two yardsticks, under one Xvfb.

usage: startup.py RAFFLE_FIRSTFRAME MINIMAL_FIRSTFRAME TEXT_FIRSTFRAME [RUNS]

The yardsticks are a minimal Qt Widgets program that fills its window, and its twin that
also writes a few lines of Chinese in the raffle's faces: what any program showing that text
pays (the font configuration, the CJK font files, the glyphs). All three carry the
first-frame probe: each prints one line once its window has painted, then ends. A run's
time is wall time from launch to that line: the exec, the dynamic linking and everything
the program does before its first frame. The probe's CLOCK_MONOTONIC readings split it into
phases: launch to Qt up (linking, QApplication and the X connection), Qt up to the first
paint (the program's own set-up), the paint itself.
After one discarded warm-up each (font and page caches), the runs go in rounds of one run
of each program, so that the three meet the same machine; the report gives each program's
minimum, median and maximum, its resident memory at the first frame, and the ratios of the
raffle's median to each yardstick's.
The raffle starts three ways: fresh, into a data folder without a ledger (its first frame
draws no text); resumed, into a ledger that holds an event with named prizes and 1,000
awards (the legend draws the names); and resumed into the same event with 100,000 awards,
which must start as fast as the 1,000 one: the ledger grows for ever. The ledgers are made
by prepare_ledger, found beside RAFFLE_FIRSTFRAME.
"""

import os
import select
import statistics
import subprocess
import sys
import time

from xsession import VirtualScreen

# A start's median against another's: (start, yardstick, goal for the ratio of medians).
GOALS = (("raffle", "minimal", 1.5), ("raffle", "text", 1.1),
         ("resumed-100k", "minimal", 1.35), ("resumed-100k", "text", 1.1),
         # Within noise: the ledger's size must not show in the start.
         ("resumed-100k", "resumed-1k", 1.05))
RESUMED = {"resumed-1k": 1000, "resumed-100k": 100_000}
RUN_TIMEOUT_S = 30
PHASES = ("qt-up", "set-up", "paint")


def measure(command, env, cwd):
    """{"total": ms to the first frame, phase: ms, ..., "rss": resident kilobytes}"""
    executable = command[0]
    started = time.monotonic_ns()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        line = b""
        if select.select([process.stdout], [], [], RUN_TIMEOUT_S)[0]:
            line = process.stdout.readline()
        elapsed_ms = (time.monotonic_ns() - started) / 1e6
        status = process.wait(timeout=RUN_TIMEOUT_S) if line else None
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    fields = line.decode(errors="replace").split()
    if status != 0 or len(fields) != 9 or fields[0] != "first-frame":
        raise SystemExit(f"startup: {executable} did not report a first frame (status {status}, {line!r})")
    values = dict(zip(fields[1::2], map(int, fields[2::2])))
    marks = [started, values["application-ns"], values["paint-ns"], values["frame-ns"]]
    result = {phase: (end - begin) / 1e6 for phase, begin, end in zip(PHASES, marks, marks[1:])}
    result.update(total=elapsed_ms, rss=values["rss-kb"])
    return result


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    raffle = os.path.abspath(argv[1])
    programs = {"raffle": [raffle], "minimal": [os.path.abspath(argv[2])], "text": [os.path.abspath(argv[3])]}
    runs = int(argv[4]) if len(argv) == 5 else 20

    with VirtualScreen() as screen:
        prepare = os.path.join(os.path.dirname(raffle), "prepare_ledger")
        for name, landings in RESUMED.items():
            folder = os.path.join(screen.workdir, name)
            subprocess.run([prepare, folder, str(landings)], check=True)
            programs[name] = [raffle, "--data-dir", folder]
        samples = {name: [] for name in programs}
        for name, command in programs.items():
            measure(command, screen.env, screen.workdir)
        for _ in range(runs):
            for name, command in programs.items():
                samples[name].append(measure(command, screen.env, screen.workdir))

    def median(name, key):
        return statistics.median(sample[key] for sample in samples[name])

    for name in programs:
        totals = [sample["total"] for sample in samples[name]]
        phases = ", ".join(f"{phase} {median(name, phase):.1f}" for phase in PHASES)
        rss = [sample["rss"] / 1024 for sample in samples[name]]
        print(f"  {name:12} first frame min/median/max {min(totals):5.1f} / {median(name, 'total'):5.1f} / "
              f"{max(totals):5.1f} ms ({phases} ms), rss median {statistics.median(rss):.1f} MB "
              f"(range {min(rss):.1f}-{max(rss):.1f})")
    for start, name, goal in GOALS:
        ratio = median(start, "total") / median(name, "total")
        # Per round: the start's run against the yardstick's run beside it.
        paired = [r["total"] / y["total"] for r, y in zip(samples[start], samples[name])]
        verdict = "met" if ratio <= goal else "MISSED"
        print(f"startup: {start}/{name} ratio of medians {ratio:.2f} (goal <= {goal}: {verdict}); "
              f"paired ratios min/median/max {min(paired):.2f} / {statistics.median(paired):.2f} / "
              f"{max(paired):.2f}; {runs} rounds")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
