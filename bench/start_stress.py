#!/usr/bin/env python3
"""Starts the raffle many times, a few at once, and counts the starts that failed.

usage: start_stress.py RAFFLE [STARTS] [AT_ONCE]

Each copy runs from an empty folder on one shared Xvfb for 1.5 s and is then ended with
SIGTERM. A start fails when the program ends on its own before that (a crash or any exit)
or writes Qt's warning that the application object is not on the main thread. Start-up
races show up only now and then, so this is a count over many starts (default 100, 4 at
once), not a test.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

from xsession import VirtualScreen

RUN_SECONDS = 1.5
WRONG_THREAD = b"was not created in the main() thread"


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    raffle = os.path.abspath(sys.argv[1])
    starts = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    at_once = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    failures = []
    with VirtualScreen() as screen:
        done = 0
        while done < starts:
            batch = []
            for _ in range(min(at_once, starts - done)):
                folder = tempfile.mkdtemp(prefix="run-", dir=screen.workdir)
                log = open(os.path.join(folder, "log"), "w+b")
                batch.append((subprocess.Popen([raffle], cwd=folder, env=screen.env, stdout=log, stderr=log), log))
            time.sleep(RUN_SECONDS)
            for program, log in batch:
                ended_early = program.poll() is not None
                if not ended_early:
                    program.send_signal(signal.SIGTERM)
                status = program.wait(timeout=10)
                log.seek(0)
                output = log.read()
                log.close()
                if ended_early or WRONG_THREAD in output:
                    failures.append(f"status {status}: {output[:200].decode(errors='replace').strip()}")
            done += len(batch)
    for failure in failures[:5]:
        print("  " + failure)
    print(f"start-up: {len(failures)} of {starts} starts failed ({at_once} at once)")


if __name__ == "__main__":
    main()
