"""What the Xvfb benchmarks share: a virtual screen of their own and a process's CPU time."""

import importlib.util
import os

# The whole-program tests' session, loaded under its own name (this module has the same
# one): its Xvfb on a display it picks itself, bound to this process's life; an
# environment without another display (Wayland) or the offscreen platform and with a
# private runtime folder; a work folder removed at the end.
_spec = importlib.util.spec_from_file_location(
    "e2e_xsession", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "xsession.py"))
_e2e = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_e2e)

# with VirtualScreen() as screen: screen.env, screen.xvfb (its process), screen.workdir
VirtualScreen = _e2e.XSession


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
