#!/usr/bin/env python3
"""Runs a Qt Test program on a private X server of its own (tests/e2e/xsession.py).

usage: onxserver.py PROGRAM [ARGS...]

For the tests that need what only a real X server does: native child windows, copies on
the server, Expose events. The program runs on Qt's xcb platform; its exit code is this
script's. Skips (77) where Xvfb is missing.
"""

import importlib.util
import os
import subprocess
import sys

_spec = importlib.util.spec_from_file_location(
    "e2e_xsession", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "xsession.py"))
_xsession = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_xsession)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    if _xsession.missing(("Xvfb",)):
        print("onxserver: Xvfb is missing", file=sys.stderr)
        return _xsession.SKIPPED
    with _xsession.XSession() as session:
        env = dict(session.env, QT_QPA_PLATFORM="xcb")
        return subprocess.run(sys.argv[1:], env=env, cwd=session.workdir, timeout=240).returncode


if __name__ == "__main__":
    sys.exit(main())
