#!/usr/bin/env python3
"""The Debian package, installed with apt-get and used as a kiosk user would use it.

usage: tst_package.py BUILD_FOLDER SOUND_FROM_PROGRAM
  BUILD_FOLDER        a configured and built tree: the package is packed from it with
                      cpack, unless RAFFLE_DEB names a package made already (for example by
                      scripts/package.sh)
  SOUND_FROM_PROGRAM  the installed sound folder relative to the program's folder, as the
                      program was built to look for it

Steps: lintian finds no error in the package; apt-get installs it with its dependencies;
"raffle --version" and "raffle --help" answer without a display; an ordinary user (made
when missing) starts the installed raffle on a private X screen, applies the settings and
draws once; the member file and the ledger holding that draw are in the user's
~/.local/share/raffle and nowhere in the installed folders; Escape ends the raffle with 0;
"apt-get purge" removes the package and leaves the user's files as they were.

Installing and removing a package changes the machine: the test takes a lock so that two
runs never overlap, and purges the package however it ends. It needs root and apt-get,
and skips (77) without them, or without Xvfb or xdotool.

Exit status: 0 passed, 1 failed, 77 skipped.
"""

import fcntl
import glob
import hashlib
import os
import pwd
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from xsession import REQUIRED_TOOLS, SKIP_WITHOUT, SKIPPED, TestFailure, XSession, missing  # noqa: E402
from tst_wholeprogram import (apply_settings, draw, expect_exit_zero, ledger_counts, open_panel,  # noqa: E402
                              start_and_wait_drawn)

PACKAGE = "raffle"
USER = "raffle-kiosk-test"
LOCK = "/run/lock/raffle-package-test.lock"
APT_LOCK_WAIT_S = 600
INSTALLED = {
    "/usr/bin/raffle", "/usr/bin/raffle-kiosk", "/usr/share/raffle/sound/中奖.mp3",
    "/usr/share/raffle/sound/恭喜发财.mp3", "/usr/share/applications/raffle.desktop",
    "/usr/share/icons/hicolor/64x64/apps/raffle.png", "/usr/share/man/man1/raffle.1.gz",
    "/usr/share/man/man1/raffle-kiosk.1.gz", "/usr/share/doc/raffle/copyright",
    "/usr/share/doc/raffle/changelog.Debian.gz", "/usr/libexec/raffle/raffle-kiosk-session",
    "/usr/share/raffle/kiosk/raffle-kiosk-session.desktop", "/usr/share/raffle/kiosk/raffle-kiosk-autostart.desktop",
}
# What the program loads at run time, which the shared libraries do not name.
RUN_TIME_DEPENDENCIES = ("fonts-noto-cjk", "gstreamer1.0-plugins-good", "gstreamer1.0-plugins-base",
                         "qt6-translations-l10n")
DATA_FILES = ("会员资料.txt", "raffle.db")


def run(*args, timeout=600, check=True, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    if check and result.returncode != 0:
        raise TestFailure(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result


def apt_get(*args, cwd=None):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return run("apt-get", "-y", "-o", f"DPkg::Lock::Timeout={APT_LOCK_WAIT_S}", *args, cwd=cwd, env=env)


def installed():
    status = run("dpkg-query", "-W", "-f=${Status}", PACKAGE, check=False)
    return status.returncode == 0 and "ok installed" in status.stdout


def make_package(build_folder, folder):
    """The package named by RAFFLE_DEB, else one packed by cpack from the build tree."""
    given = os.environ.get("RAFFLE_DEB")
    if given:
        return os.path.abspath(given)
    run("cpack", "-G", "DEB", "--config", os.path.join(build_folder, "CPackConfig.cmake"), "-B", folder)
    made = glob.glob(os.path.join(folder, f"{PACKAGE}_*.deb"))
    if len(made) != 1:
        raise TestFailure(f"cpack made {made}")
    return made[0]


def check_package_file(package):
    lintian = run("lintian", "--fail-on", "error", package, check=False)
    if lintian.returncode != 0:
        raise TestFailure(f"lintian finds errors in the package:\n{lintian.stdout}{lintian.stderr}")
    depends = run("dpkg-deb", "-f", package, "Depends").stdout
    # dpkg-shlibdeps named the libraries the program links.
    wanted = ["libqt6widgets6", "libsqlite3-0", "libc6", *RUN_TIME_DEPENDENCIES]
    absent = [name for name in wanted if name not in depends]
    if absent:
        raise TestFailure(f"the package does not depend on {absent}: Depends: {depends}")


def test_user():
    """The ordinary user the kiosk runs as, made when missing; its data folder emptied."""
    try:
        user = pwd.getpwnam(USER)
    except KeyError:
        run("useradd", "--create-home", "--shell", "/bin/bash", USER)
        user = pwd.getpwnam(USER)
    if user.pw_uid == 0:
        raise TestFailure(f"{USER} is root")
    shutil.rmtree(os.path.join(user.pw_dir, ".local", "share", "raffle"), ignore_errors=True)
    return user


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def check_installed(sound_from_program):
    listed = set(run("dpkg", "-L", PACKAGE).stdout.splitlines())
    absent = sorted(INSTALLED - listed)
    if absent:
        raise TestFailure(f"the package did not install {absent}")
    # The program finds its sample sounds where the package put them.
    sounds = os.path.normpath(os.path.join("/usr/bin", sound_from_program))
    if not os.path.isfile(os.path.join(sounds, "中奖.mp3")):
        raise TestFailure(f"no jingle in {sounds}, where the installed program looks for it")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    version = run("raffle", "--version", env=env, timeout=20)
    if not version.stdout.startswith("raffle ") or version.stderr:
        raise TestFailure(f"raffle --version answered {version.stdout!r}, {version.stderr!r}")
    shown = run("raffle", "--help", env=env, timeout=20)
    if "--data-dir" not in shown.stdout:
        raise TestFailure(f"raffle --help answered {shown.stdout!r}")


def draw_as_user(user):
    """One draw on the installed raffle, run by the user; returns the data folder."""
    data_folder = os.path.join(user.pw_dir, ".local", "share", "raffle")
    with XSession() as session:
        shown = run("raffle", "--help", env=session.user_env(user), cwd=user.pw_dir, timeout=20,
                    preexec_fn=lambda: (os.setgid(user.pw_gid), os.setuid(user.pw_uid)))
        if f"Data folder: {data_folder}\n" not in shown.stdout:
            raise TestFailure(f"raffle --help, run by {USER}, names another data folder:\n{shown.stdout}")
        program = start_and_wait_drawn(session, "/usr/bin/raffle", user=user)
        open_panel(session)
        apply_settings(session)
        draw(session, program)
        for name in DATA_FILES:
            path = os.path.join(data_folder, name)
            if not os.path.isfile(path):
                raise TestFailure(f"no {name} in {data_folder}: {os.listdir(data_folder)}")
            if os.stat(path).st_uid != user.pw_uid:
                raise TestFailure(f"{path} does not belong to {USER}")
        winners, awards, landings = ledger_counts(data_folder)
        if landings != 1:
            raise TestFailure(f"the user's ledger holds {landings} landings after one draw")
        # The sound and the camera come from the installed media module, loaded after the
        # first frame: without it the raffle runs silent and without a camera.
        with open(f"/proc/{program.process.pid}/maps") as maps:
            if "/raffle_media.so" not in maps.read():
                raise TestFailure("the installed raffle did not load its media module")
        session.run("xdotool", "key", "Escape")
        expect_exit_zero(program, "Escape in the installed raffle")
    strays = [path for folder in ("/usr/bin", "/usr/share/raffle", "/usr/lib/raffle", "/usr/libexec/raffle")
              for name in DATA_FILES for path in [os.path.join(folder, name)] if os.path.lexists(path)]
    if strays:
        raise TestFailure(f"the installed raffle wrote {strays}")
    return data_folder


def run_test(build_folder, sound_from_program):
    with tempfile.TemporaryDirectory(prefix="raffle-package-") as folder:
        package = make_package(build_folder, folder)
        check_package_file(package)
        # apt-get reads a local package through a path with a slash, as its own user "_apt"
        # does: the folder is opened to it.
        os.chmod(folder, 0o755)
        os.chmod(package, 0o644)
        apt_get("install", "./" + os.path.basename(package), cwd=os.path.dirname(package))
        try:
            check_installed(sound_from_program)
            user = test_user()
            data_folder = draw_as_user(user)
            kept = {name: digest(os.path.join(data_folder, name)) for name in DATA_FILES}
            apt_get("purge", PACKAGE)
            if installed() or os.path.exists("/usr/bin/raffle"):
                raise TestFailure("apt-get purge left the package in place")
            after = {name: digest(os.path.join(data_folder, name)) if os.path.exists(os.path.join(data_folder, name))
                     else None for name in DATA_FILES}
            if after != kept:
                raise TestFailure(f"the purge changed the user's data folder: {kept} became {after}")
            with sqlite3.connect(os.path.join(data_folder, "raffle.db")) as db:
                db.execute("SELECT count(*) FROM landings").fetchone()
        finally:
            if installed():
                apt_get("purge", PACKAGE)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    build_folder, sound_from_program = os.path.abspath(argv[1]), argv[2]
    reasons = []
    if os.geteuid() != 0:
        reasons.append("installing a package needs root")
    for tool in ("apt-get", "dpkg", "useradd"):
        if shutil.which(tool) is None:
            reasons.append(f"no {tool} on this machine")
    if missing(SKIP_WITHOUT):
        reasons.append("missing " + ", ".join(missing(SKIP_WITHOUT)))
    if reasons:
        print("skipped: " + "; ".join(reasons))
        return SKIPPED
    needed = [*REQUIRED_TOOLS, "lintian", "dpkg-deb"] + ([] if os.environ.get("RAFFLE_DEB") else ["cpack"])
    if missing(needed):
        print("FAIL package: missing " + ", ".join(missing(needed)) + " (scripts/deps.sh test installs them)")
        return 1
    try:
        with open(LOCK, "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            run_test(build_folder, sound_from_program)
    except TestFailure as failure:
        print(f"FAIL package: {failure}")
        return 1
    print("PASS package")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
