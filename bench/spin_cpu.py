#!/usr/bin/env python3
"""CPU the raffle uses during real spins, under Xvfb.

usage: spin_cpu.py RAFFLE_SPINPROBE [SPINS]

Each run starts Xvfb and the probe build of the raffle, which releases the start button,
hovers it, clicks and reports the CPU it used from the click to the announcement. The X
server's CPU over the same run is read from the scheduler's count. Reports each spin and
the overall share of one core.
"""

import os
import subprocess
import sys
import tempfile

from xsession import VirtualScreen, cpu_seconds

GOAL_SHARE = 0.10


def one_spin(probe):
    with VirtualScreen() as screen:
        x_before = cpu_seconds(screen.xvfb.pid)
        result = subprocess.run([probe], cwd=tempfile.mkdtemp(dir=screen.workdir), env=screen.env,
                                capture_output=True, timeout=120)
        x_used = cpu_seconds(screen.xvfb.pid) - x_before
    fields = result.stdout.decode().split()
    if "cpu-ms" not in fields:
        raise SystemExit(f"spin_cpu: no report ({result.stdout!r})")
    cpu_ms = float(fields[fields.index("cpu-ms") + 1])
    wall_ms = float(fields[fields.index("wall-ms") + 1])
    return cpu_ms, wall_ms, x_used * 1e3


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    probe = os.path.abspath(sys.argv[1])
    spins = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    total_cpu = total_wall = 0.0
    for index in range(spins):
        cpu_ms, wall_ms, x_ms = one_spin(probe)
        total_cpu += cpu_ms
        total_wall += wall_ms
        print(f"  spin {index + 1}: {wall_ms / 1e3:.1f} s, raffle {cpu_ms / wall_ms * 100:.2f}% of one core "
              f"(X server over the whole run: {x_ms:.0f} ms of CPU)")
    share = total_cpu / total_wall
    verdict = "met" if share <= GOAL_SHARE else "MISSED"
    print(f"spin: raffle {share * 100:.2f}% of one core over {spins} spins "
          f"(goal <= {GOAL_SHARE * 100:.0f}%: {verdict})")


if __name__ == "__main__":
    main()
