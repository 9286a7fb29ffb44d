"""What the installer's and the watchdog's tests under Wine share: a private Xvfb without a
window manager, the environment that runs Windows programs through scripts/windows/wine.sh
(in a prefix of the test's own when it needs a fresh one), Windows paths for host paths, and
a look at the screen.

Not a test itself: tst_installer.py and tst_installer_watchdog.py import it.
"""

import os
import random
import shutil
import subprocess
import time

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WINE_SH = os.path.join(REPO, "scripts", "windows", "wine.sh")
SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
SKIPPED = 77
REQUIRED = ("Xvfb", "xdotool", "import", "/usr/lib/wine/wine64", "/usr/bin/wineserver")


class TestFailure(Exception):
    pass


def missing_tools():
    return [tool for tool in REQUIRED if not shutil.which(tool) and not os.access(tool, os.X_OK)]


def windows_path(path):
    """The Windows path of a host path: the host's root is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def poll(condition, timeout, interval=0.2):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


class Screen:
    def __init__(self, rgb):
        self.rgb = rgb

    def pixel(self, x, y):
        i = (y * SCREEN_WIDTH + x) * 3
        return tuple(self.rgb[i:i + 3])


class WineSession:
    """A private Xvfb and the environment for Windows programs; `prefix` names a Wine prefix
    of the test's own (made by wine.sh at the first program), None the build's shared one."""

    def __init__(self, prefix=None):
        self.prefix = prefix
        self.xvfb = None
        self.env = None

    def __enter__(self):
        for _ in range(20):
            display = f":{random.randint(500, 900)}"
            if not os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
                break
        self.xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A UTF-8 locale, so that Chinese in a command line reaches the Windows program whole.
        self.env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8")
        self.env.pop("QT_QPA_PLATFORM", None)
        if self.prefix:
            # A PC of its own: Wine focuses its windows itself, as Windows does (wine.sh).
            self.env["RAFFLE_WINEPREFIX"] = self.prefix
            self.env["RAFFLE_WINE_KIOSK"] = "1"
        if not poll(lambda: subprocess.run(["xdotool", "getmouselocation"], env=self.env,
                                           capture_output=True).returncode == 0, 10):
            raise TestFailure("Xvfb did not start")
        return self

    def __exit__(self, *exc):
        if self.prefix:
            # Every program in the test's prefix ends with its server.
            subprocess.run(["/usr/bin/wineserver", "-k"], env=self.wine_env(), capture_output=True)
        self.xvfb.terminate()
        self.xvfb.wait()

    def wine_env(self):
        """The environment wineserver itself needs to find the prefix wine.sh uses."""
        env = dict(self.env)
        if self.prefix:
            env["WINEPREFIX"] = self.prefix
        else:
            cache = os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache"))
            env["WINEPREFIX"] = os.path.join(cache, "raffle", "windows-wine", "prefix")
        return env

    def wine(self, *args, timeout=120, env=None, check=True):
        """Runs a Windows program to its end; returns the finished process."""
        done = subprocess.run([WINE_SH, *args], env=env or self.env, capture_output=True, timeout=timeout)
        if check and done.returncode != 0:
            raise TestFailure(f"{' '.join(args)} ended with {done.returncode}: {done.stderr.decode(errors='replace')}")
        return done

    def start(self, *args, env=None):
        return subprocess.Popen([WINE_SH, *args], env=env or self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def quiet_crashes(self):
        """Turns off Wine's own crash dialog in the prefix. Windows keeps its dialog away from
        the raffle by the error mode the watchdog hands down; Wine's debugger does not look at
        that mode, and its dialog would hold a crashed program until someone closed it."""
        self.wine("reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD",
                  "/d", "0", "/f")

    def wait_for_programs(self, timeout=120):
        """Waits until every program of the prefix has ended (an installer's uninstaller
        copies itself and returns before its copy is done)."""
        subprocess.run(["/usr/bin/wineserver", "-w"], env=self.wine_env(), timeout=timeout)

    def run(self, *args, check=True, timeout=30):
        done = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and done.returncode != 0:
            raise TestFailure(f"{' '.join(args)}: {done.stderr}")
        return done.stdout

    def screenshot(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, timeout=20)
        if raw.returncode != 0 or len(raw.stdout) != SCREEN_WIDTH * SCREEN_HEIGHT * 3:
            raise TestFailure("screenshot failed: " + raw.stderr.decode(errors="replace"))
        return Screen(raw.stdout)

    def save_screenshot(self, path):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=20)

    def click(self, x, y, count=1):
        self.run("xdotool", "mousemove", "--sync", str(x), str(y))
        self.run("xdotool", "click", "--repeat", str(count), "--delay", "80", "1")
