#!/usr/bin/env python3
"""The Windows installer and the portable zip under Wine, in a fresh prefix, on a private Xvfb.

usage: tst_installer.py SETUP_EXE PORTABLE_ZIP [SHOTS_FOLDER]

  - run without /S, the installer opens its first page (saved as installer.png in
    SHOTS_FOLDER when one is named);
  - /S installs per machine into C:\\Program Files\\raffle: the program, its DLLs, the Qt
    plugins, the Chinese catalogues, the sample sounds, the CJK fonts and the watchdog; the
    Start menu entries of the raffle and its uninstaller; the version and publisher in
    Add/Remove Programs; no autostart entry unless asked for;
  - the raffle started from its Start menu entry draws its start screen (program.png), takes
    the operator's apply, draws once into its ledger, keeps its files in %LOCALAPPDATA%\\raffle,
    never beside itself, and ends on Escape;
  - an upgrade (/S /AUTOSTART over the installed copy) keeps the data folder as it was and
    adds the autostart entry, which runs the watchdog;
  - the silent uninstall removes the program, its menu entries, its Add/Remove Programs entry
    and the autostart entry, and leaves the data folder as it was;
  - the portable zip unpacked anywhere runs from there and keeps its files beside itself.
Everything is checked on the prefix's file tree and registry files.

Exit status: 0 passed, 1 failed, 77 skipped (no Wine, Xvfb or xdotool on this machine).
"""

import glob
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import time
import zipfile

from tst_installer_wine import SKIPPED, TestFailure, WineSession, missing_tools, poll, windows_path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from tst_wholeprogram import (APPLY_BUTTON, SETTINGS_SPOT, SPIN_TIMEOUT_S, START_BUTTON_CENTRE,  # noqa: E402
                              ledger_counts, panel_is_open, screen_faults)

TITLE = "幸运大转盘"
MENU = f"ProgramData/Microsoft/Windows/Start Menu/Programs/{TITLE}"
UNINSTALL_KEY = r"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\raffle"
RUN_KEY = r"Software\\Microsoft\\Windows\\CurrentVersion\\Run"
LEDGER = "raffle.db"
# What the installed folder must hold, beside the program's DLLs.
INSTALLED = ["raffle.exe", "raffle_media.dll", "raffle-kiosk.exe", "uninstall.exe", "platforms/qwindows.dll",
             "translations/qtbase_zh_CN.qm", "sound/恭喜发财.mp3", "sound/中奖.mp3"]
WINDOW_TIMEOUT_S = 60
DRAWN_TIMEOUT_S = 30
EXIT_TIMEOUT_S = 30


def registry_values(prefix, hive, key):
    """The values of a key in the prefix's registry file (system.reg or user.reg), as the
    file writes them; None when the key is not there."""
    with open(os.path.join(prefix, hive), encoding="utf-8", errors="replace") as f:
        text = f.read()
    match = re.search(r"^\[" + re.escape(key) + r"\] \d+\n(.*?)(?=^\[|\Z)", text, re.M | re.S)
    if not match:
        return None
    return dict(re.findall(r'^"([^"]+)"=(.*)$', match.group(1), re.M))


def tree(folder):
    """Every file under the folder with its sha256, by path relative to it."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return found


def expect(what, condition, detail=""):
    if not condition:
        raise TestFailure(what + (f": {detail}" if detail else ""))


class Installation:
    def __init__(self, session, prefix, setup):
        self.session = session
        self.prefix = prefix
        self.setup = setup
        self.drive = os.path.join(prefix, "drive_c")
        self.folder = os.path.join(self.drive, "Program Files", "raffle")
        self.menu = os.path.join(self.drive, MENU)

    def data_folder(self):
        found = glob.glob(os.path.join(self.drive, "users", "*", "AppData", "Local", "raffle"))
        return found[0] if found else None

    def install(self, *options):
        self.session.wine(self.setup, "/S", *options, timeout=300)
        self.session.wait_for_programs()

    def arp(self):
        return registry_values(self.prefix, "system.reg", UNINSTALL_KEY)

    def autostart(self):
        return (registry_values(self.prefix, "user.reg", RUN_KEY) or {}).get("raffle")


FONT_SUBSTITUTES = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes"


def first_page(session, setup, shots):
    """The installer run without /S shows its first page; Return leads to the components
    page, where "开机自动启动" is offered. Both are saved when `shots` names a folder."""
    # The pages are set in 宋体, which a Chinese Windows has and Wine has not: for the pages
    # only, a CJK face of the host stands in for it (the raffle is run without it, to take its
    # own faces as on a PC that lacks the design's).
    session.wine("reg", "add", FONT_SUBSTITUTES, "/v", "宋体", "/t", "REG_SZ", "/d", "Noto Sans CJK SC", "/f")
    installer = session.start(setup)
    try:
        found = session.run("xdotool", "search", "--sync", "--onlyvisible", "--name", TITLE, timeout=WINDOW_TIMEOUT_S,
                            check=False)
        expect("the installer shows no window named " + TITLE, found.strip())
        pages = []
        for page in ("installer.png", "installer-directory.png", "installer-components.png"):
            if pages:
                session.run("xdotool", "key", "--window", found.split()[0], "Return")
            shown = poll(lambda: (lambda shot: shot if not pages or shot.rgb != pages[-1].rgb else None)(
                session.screenshot()), 10, 0.3)
            expect(f"the installer does not move on to its page {page}", shown)
            pages.append(shown)
            if shots:
                session.save_screenshot(os.path.join(shots, page))
    finally:
        installer.kill()
        installer.wait()
        session.wait_for_programs()
        session.wine("reg", "delete", FONT_SUBSTITUTES, "/v", "宋体", "/f")


def draw_once(session, data_folder):
    """Rests the mouse on the start button and clicks: the wheel spins, lands, and the ledger in
    the data folder (data_folder() names it) holds the landing."""
    session.run("xdotool", "mousemove", "300", "650")
    time.sleep(0.1)
    session.run("xdotool", "mousemove", *map(str, START_BUTTON_CENTRE))
    time.sleep(0.3)
    session.run("xdotool", "click", "1")
    session.run("xdotool", "mousemove", "300", "650")

    def landings():
        try:
            return ledger_counts(data_folder())[2]
        except Exception:  # the ledger is being written: ask again
            return 0

    expect("a click on the start button drew nothing", poll(lambda: landings() == 1, SPIN_TIMEOUT_S, 0.5))


def raffle_windows(session):
    return session.run("xdotool", "search", "--onlyvisible", "--class", "raffle.exe", check=False).split()


def running_programs():
    """The Windows programs running on this machine, to name in a failure."""
    listed = subprocess.run(["ps", "-eo", "pid,etimes,args"], capture_output=True, text=True).stdout
    return [line.strip() for line in listed.splitlines() if ".exe" in line.lower()]


def run_until_escape(session, command, shot=None, data_folder=None):
    """Starts the raffle, waits for its start screen drawn, applies the settings panel as it
    stands (the first record: the ledger file), draws once when data_folder names the data, and
    ends it with Escape (the first Escape closes a congratulation window still up)."""
    raffle = session.start(*command)
    found = session.run("xdotool", "search", "--sync", "--onlyvisible", "--class", "raffle.exe",
                        timeout=WINDOW_TIMEOUT_S, check=False)
    expect("the raffle shows no window", found.strip())
    if not poll(lambda: not screen_faults(session.screenshot()), DRAWN_TIMEOUT_S, 0.5):
        session.save_screenshot(os.path.abspath("installer-start-screen.png"))
        raise TestFailure("the installed raffle does not draw its start screen: "
                          + "; ".join(screen_faults(session.screenshot())))
    if shot:
        session.save_screenshot(shot)
    session.click(*SETTINGS_SPOT, count=2)
    expect("the settings panel does not open", poll(lambda: panel_is_open(session.screenshot()), 10, 0.3))
    session.click(*APPLY_BUTTON)
    expect("the settings panel does not close", poll(lambda: not panel_is_open(session.screenshot()), 10, 0.3))
    if data_folder:
        draw_once(session, data_folder)
        # The congratulation window takes the first Escape; the main screen's ends the raffle.
        for _ in range(3):
            session.run("xdotool", "key", "Escape")
            if poll(lambda: not raffle_windows(session), 5, 0.3):
                break
    else:
        session.run("xdotool", "key", "Escape")
    try:
        raffle.wait(timeout=EXIT_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        raffle.kill()
        raise TestFailure("Escape does not end the raffle")
    session.wait_for_programs()


def installer_cases(session, work, setup, zip_path, shots):
    prefix = session.prefix
    first_page(session, setup, shots)

    installation = Installation(session, prefix, setup)
    installation.install()
    for name in INSTALLED:
        expect(f"the installation holds no {name}", os.path.isfile(os.path.join(installation.folder, name)))
    expect("the installation holds no CJK font", glob.glob(os.path.join(installation.folder, "fonts", "*.tt[cf]")))
    for entry in (f"{TITLE}.lnk", f"卸载{TITLE}.lnk"):
        expect(f"the Start menu holds no {entry}", os.path.isfile(os.path.join(installation.menu, entry)))
    arp = installation.arp()
    expect("Add/Remove Programs has no entry", arp)
    expect("Add/Remove Programs shows no version", arp.get("DisplayVersion") == '"0.1"', arp)
    expect("Add/Remove Programs shows no publisher", arp.get("Publisher") == '"Raffle maintainers"', arp)
    expect("an autostart entry nobody asked for", installation.autostart() is None)
    installed = tree(installation.folder)

    run_until_escape(session, ["start", "/unix", os.path.join(installation.menu, f"{TITLE}.lnk")],
                     shot=os.path.join(shots, "program.png") if shots else None,
                     data_folder=installation.data_folder)
    data = installation.data_folder()
    expect("no data folder in %LOCALAPPDATA%", data)
    expect("the ledger is not in the data folder", os.path.isfile(os.path.join(data, LEDGER)), os.listdir(data))
    expect("the program wrote beside itself in Program Files", tree(installation.folder) == installed,
           set(tree(installation.folder)) ^ set(installed))

    # The operator's own files in the data folder, a sound folder among them.
    os.makedirs(os.path.join(data, "sound"), exist_ok=True)
    with open(os.path.join(data, "sound", "自己的.mp3"), "wb") as f:
        f.write(b"ID3 not really")
    kept = tree(data)
    installation.install("/AUTOSTART")
    expect("the upgrade changed the data folder", tree(data) == kept)
    expect("the upgrade lost the program", tree(installation.folder).keys() == installed.keys())
    expect("no autostart entry after /AUTOSTART", "raffle-kiosk.exe" in (installation.autostart() or ""),
           installation.autostart())
    installation.install()
    expect("a later upgrade dropped the autostart chosen before", installation.autostart())

    session.wine(windows_path(os.path.join(installation.folder, "uninstall.exe")), "/S")
    session.wait_for_programs()
    expect("the uninstaller left the program", not os.path.exists(installation.folder),
           tree(installation.folder) if os.path.exists(installation.folder) else "")
    expect("the uninstaller left the Start menu entries", not os.path.exists(installation.menu))
    expect("the uninstaller left the Add/Remove Programs entry", installation.arp() is None)
    expect("the uninstaller left the autostart entry", installation.autostart() is None)
    expect("the uninstaller changed the data folder", tree(data) == kept)

    # The portable copy: unpacked anywhere, it keeps its files beside itself.
    portable = os.path.join(work, "便携 copy")
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(portable)
    program = glob.glob(os.path.join(portable, "*", "raffle.exe"))
    expect("the zip holds no raffle.exe in a folder", len(program) == 1)
    # Measured against the data folder as it stands at the copy's start: the installed copy's
    # ledger has been seen settling (its -wal folded in) a moment before, after the checks above.
    kept = tree(data)
    portable_started = time.time()
    run_until_escape(session, [program[0]])
    beside = os.path.dirname(program[0])
    expect("the portable copy keeps no ledger beside itself", os.path.isfile(os.path.join(beside, LEDGER)))
    after = tree(data)
    changed = sorted(name for name in set(after) | set(kept) if after.get(name) != kept.get(name))
    expect("the portable copy wrote into %LOCALAPPDATA%", after == kept,
           [(name, (kept.get(name) or "absent")[:12], (after.get(name) or "absent")[:12],
             f"changed {os.stat(os.path.join(data, name)).st_mtime - portable_started:+.1f} s after the start"
             if os.path.exists(os.path.join(data, name)) else "") for name in changed]
           + [sorted(os.listdir(beside)), running_programs()])


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    setup, zip_path = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    shots = os.path.abspath(argv[3]) if len(argv) == 4 else None
    if missing_tools():
        print("skipped: missing " + ", ".join(missing_tools()))
        return SKIPPED
    try:
        with tempfile.TemporaryDirectory(prefix="raffle-installer-") as work:
            with WineSession(os.path.join(work, "prefix")) as session:
                installer_cases(session, work, setup, zip_path, shots)
    except TestFailure as failure:
        print(f"FAIL installer: {failure}")
        return 1
    print("PASS installer")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
