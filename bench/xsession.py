"""What the Xvfb benchmarks share: a virtual screen of their own and a process's CPU time."""

import os
import subprocess


def start_xvfb(purpose):
    """Starts Xvfb 1024x768x24 on a display it picks itself; returns (process, ":N")."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as announced:
        number = announced.readline().strip()
    if not number:
        raise SystemExit(f"{purpose}: Xvfb did not start")
    return xvfb, ":" + number.decode()


def cpu_seconds(pid):
    """CPU seconds of all threads of a process, from the scheduler's own nanosecond count.

    The user and system times in /proc/<pid>/stat are sampled at the kernel's timer tick;
    a program that wakes every 10 ms in step with that tick is charged whole ticks for a
    few microseconds of work, so those figures read several times too high.
    """
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total / 1e9
