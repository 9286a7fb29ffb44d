#!/usr/bin/env python3
"""Start-up of the raffle beside a minimal Qt Widgets program, under one Xvfb.

usage: startup.py RAFFLE_FIRSTFRAME MINIMAL_FIRSTFRAME [RUNS]

Both programs carry the first-frame probe: each prints one line once its window has
painted, then ends. A run's time is wall time from launch to that line: the exec, the
dynamic linking and everything the program does before its first frame. The probe's
CLOCK_MONOTONIC readings split it into phases: launch to Qt up (linking, QApplication and
the X connection), Qt up to the first paint (the program's own set-up), the paint itself.
Runs alternate between the two programs after one discarded warm-up each (font and page
caches); the report gives medians and the ratio of the medians.
"""

import os
import select
import statistics
import subprocess
import sys
import time

from xsession import VirtualScreen

START_GOAL_RATIO = 1.5
RUN_TIMEOUT_S = 30
PHASES = ("qt-up", "set-up", "paint")


def measure(executable, env, cwd):
    """{"total": ms to the first frame, phase: ms, ..., "rss": resident kilobytes}"""
    started = time.monotonic_ns()
    process = subprocess.Popen([executable], cwd=cwd, env=env, stdout=subprocess.PIPE,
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
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    programs = {"raffle": os.path.abspath(argv[1]), "minimal": os.path.abspath(argv[2])}
    runs = int(argv[3]) if len(argv) == 4 else 9

    with VirtualScreen() as screen:
        samples = {name: [] for name in programs}
        for name, executable in programs.items():
            measure(executable, screen.env, screen.workdir)
        for _ in range(runs):
            for name, executable in programs.items():
                samples[name].append(measure(executable, screen.env, screen.workdir))

    def median(name, key):
        return statistics.median(sample[key] for sample in samples[name])

    for name in programs:
        totals = [sample["total"] for sample in samples[name]]
        phases = ", ".join(f"{phase} {median(name, phase):.0f}" for phase in PHASES)
        print(f"  {name:8} first frame {median(name, 'total'):4.0f} ms (range {min(totals):.0f}-{max(totals):.0f}; "
              f"{phases} ms), rss {median(name, 'rss') / 1024:.1f} MB")
    raffle_ms, minimal_ms = median("raffle", "total"), median("minimal", "total")
    ratio = raffle_ms / minimal_ms
    verdict = "met" if ratio <= START_GOAL_RATIO else "MISSED"
    print(f"startup: raffle {raffle_ms:.0f} ms (rss {median('raffle', 'rss') / 1024:.0f} MB), "
          f"minimal {minimal_ms:.0f} ms (rss {median('minimal', 'rss') / 1024:.0f} MB), "
          f"ratio {ratio:.2f} (goal <= {START_GOAL_RATIO}: {verdict}), median of {runs} runs each")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
