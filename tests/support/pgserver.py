#!/usr/bin/env python3
"""Runs a command beside a PostgreSQL 15 server of its own.

    pgserver.py [--durable] -- COMMAND [ARGS...]

The server lives in a new temporary folder: its data, its log, and its Unix socket, which is
its only door (no TCP port, no system service). It holds a role `raffle` with a password
and a database `raffle` owned by it. The command runs with these in its environment:

    RAFFLE_TEST_PG           libpq connection string of the database, without the password
    RAFFLE_TEST_PG_PASSWORD  the role's password, which PGPASSFILE also holds
    PGPASSFILE               a password file, as an administrator would set one up
    RAFFLE_TEST_PG_ADMIN     connection string of the superuser (no password needed)
    RAFFLE_TEST_PG_START     shell command that starts the server again
    RAFFLE_TEST_PG_STOP      shell command that stops it: pg_ctl stop -m fast
    RAFFLE_TEST_PG_CRASH     shell command that stops it as a crash would: -m immediate
    RAFFLE_TEST_PSQL         the psql of the same version

The server is stopped and its folder removed when the command ends, fails or crashes, when
this script gets SIGTERM or SIGINT, and, through a watchdog in its own session, even when
this script is killed outright, which also kills the command. The exit status is the command's. Without PostgreSQL 15
the script exits with 77, which CTest reports as a skip.

--durable keeps fsync on, for measurements; the tests run without it, which loses nothing
a stopped or killed server committed, since the system keeps what it wrote.
"""

import ctypes
import os
import secrets
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

SKIP = 77
PG_BIN = os.environ.get("RAFFLE_PG_BIN", "/usr/lib/postgresql/15/bin")


def as_server_user(command):
    # initdb and the server refuse to run as root: they run as the postgres user.
    if os.geteuid() == 0:
        return ["runuser", "-u", "postgres", "--"] + command
    return command


def shell_line(command):
    return " ".join(shlex.quote(part) for part in command)


def run(command, **kwargs):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kwargs)


def watchdog(folder, stop_command):
    """A process in its own session that stops the server and removes its folder once
    this script's end closes the pipe, however it ends."""
    code = (
        "import os, shutil, subprocess, sys\n"
        "sys.stdin.read()\n"
        "if os.path.exists(sys.argv[2]):\n"
        "    subprocess.run(sys.argv[3:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
        "shutil.rmtree(sys.argv[1], ignore_errors=True)\n"
    )
    return subprocess.Popen(
        [sys.executable, "-c", code, folder, os.path.join(folder, "data", "postmaster.pid")] + stop_command,
        stdin=subprocess.PIPE,
        start_new_session=True,
    )


def dies_with_parent():
    """In the command's process before it starts: killed when this script dies, even by
    SIGKILL, so that no test outlives its server."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def main(argv):
    durable = False
    if argv and argv[0] == "--durable":
        durable = True
        argv = argv[1:]
    if not argv or argv[0] != "--" or len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    command = argv[1:]

    initdb = os.path.join(PG_BIN, "initdb")
    pg_ctl = os.path.join(PG_BIN, "pg_ctl")
    psql = os.path.join(PG_BIN, "psql")
    if not all(os.access(tool, os.X_OK) for tool in (initdb, pg_ctl, psql)):
        print(f"SKIP: PostgreSQL 15 is not installed (no {initdb}); scripts/deps.sh test installs postgresql-15")
        return SKIP
    if os.geteuid() == 0 and not shutil.which("runuser"):
        print("SKIP: running as root without runuser to start the server as the postgres user")
        return SKIP

    folder = tempfile.mkdtemp(prefix="raffle-pg-")
    data = os.path.join(folder, "data")
    log = os.path.join(folder, "server.log")
    if os.geteuid() == 0:
        shutil.chown(folder, "postgres", "postgres")
    os.chmod(folder, 0o755)

    options = f"-k {folder} -c listen_addresses=''"
    start = as_server_user([pg_ctl, "-D", data, "-l", log, "-w", "-t", "60", "-o", options, "start"])
    stop = as_server_user([pg_ctl, "-D", data, "-w", "-t", "60", "-m", "fast", "stop"])
    crash = as_server_user([pg_ctl, "-D", data, "-w", "-t", "60", "-m", "immediate", "stop"])

    guard = watchdog(folder, crash)
    child = None

    def on_signal(number, _frame):
        if child and child.poll() is None:
            child.send_signal(number)
        raise SystemExit(128 + number)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    try:
        run(as_server_user([initdb, "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8", "--no-locale", "--no-sync"]))
        with open(os.path.join(data, "postgresql.conf"), "a") as conf:
            conf.write("max_connections = 60\n")
            if not durable:
                conf.write("fsync = off\nfull_page_writes = off\n")
        # The kiosks' role signs in with its password, as on a real server; the
        # superuser, which only the tests use, is trusted on the socket.
        with open(os.path.join(data, "pg_hba.conf"), "w") as hba:
            hba.write("local all postgres trust\nlocal all all scram-sha-256\n")
        run(start)

        password = secrets.token_hex(12)
        admin = f"host={folder} port=5432 dbname=postgres user=postgres"
        run(
            [psql, admin, "-v", "ON_ERROR_STOP=1", "-q", "-c",
             f"CREATE ROLE raffle LOGIN CREATEDB PASSWORD '{password}'", "-c", "CREATE DATABASE raffle OWNER raffle"]
        )
        passfile = os.path.join(folder, "pgpass")
        with open(os.open(passfile, os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
            out.write(f"*:*:*:raffle:{password}\n")

        env = dict(os.environ)
        env.update(
            RAFFLE_TEST_PG=f"host={folder} port=5432 dbname=raffle user=raffle",
            RAFFLE_TEST_PG_PASSWORD=password,
            PGPASSFILE=passfile,
            RAFFLE_TEST_PG_ADMIN=admin,
            RAFFLE_TEST_PG_START=shell_line(start),
            RAFFLE_TEST_PG_STOP=shell_line(stop),
            RAFFLE_TEST_PG_CRASH=shell_line(crash),
            RAFFLE_TEST_PSQL=psql,
        )
        child = subprocess.Popen(command, env=env, preexec_fn=dies_with_parent)
        status = child.wait()
        if status != 0 and os.path.exists(log):
            with open(log, errors="replace") as text:
                tail = text.readlines()[-30:]
            print("pgserver: the server's log ends with:\n" + "".join(tail), file=sys.stderr)
        return status if status >= 0 else 128 - status
    except subprocess.CalledProcessError as failure:
        print(f"pgserver: {shell_line(failure.cmd)} failed:\n{failure.stdout}", file=sys.stderr)
        return 1
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        if child and child.poll() is None:
            child.kill()
            child.wait()
        if os.path.exists(os.path.join(data, "postmaster.pid")):
            subprocess.run(crash, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)
        guard.stdin.close()
        guard.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
