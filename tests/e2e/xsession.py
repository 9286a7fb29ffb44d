"""A private X screen for whole-program tests: its own Xvfb, the program started on it,
what the screen shows, and input sent to it with xdotool.

Standard library only. Every process started here is killed when the test ends, however
it ends (a failed check, an exception, CTest's timeout signal, or the test process dying:
the children are bound to it by PR_SET_PDEATHSIG).
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768

# CTest's code for a skipped test (SKIP_RETURN_CODE).
SKIPPED = 77

# Without an X server or a way to send input the tests cannot run: they skip. The other
# tools come with the same packages (scripts/deps.sh run); their absence is a failure.
SKIP_WITHOUT = ("Xvfb", "xdotool")
REQUIRED_TOOLS = ("xwininfo", "xprop", "import", "convert")

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _become(user):
    """In a child about to run a program: the user's groups and ids, then bound to the parent
    (a change of ids clears the binding)."""
    os.initgroups(user.pw_name, user.pw_gid)
    os.setgid(user.pw_gid)
    os.setuid(user.pw_uid)
    _die_with_parent()


def missing(tools):
    return [tool for tool in tools if shutil.which(tool) is None]


class TestFailure(Exception):
    pass


def _terminated(signum, _frame):
    raise TestFailure(f"ended by signal {signum}")


class XSession:
    """Xvfb on a display number it picks itself (-displayfd), so parallel tests never race
    for a number. `launcher` is the command that runs a program, put before its executable
    (a Windows program's wine.sh); none runs it directly."""

    def __init__(self, launcher=()):
        self.launcher = tuple(launcher)
        self.xvfb = None
        self.display = None
        self.workdir = tempfile.mkdtemp(prefix="raffle-e2e-")
        self.env = None
        self.programs = []
        self.sound_server = None
        self.user_folders = []

    def __enter__(self):
        # CTest ends a test that overruns its TIMEOUT with a signal; unwind so that the
        # clean-up below still runs.
        signal.signal(signal.SIGTERM, _terminated)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            preexec_fn=_die_with_parent)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as announced:
            # Xvfb writes the number once it accepts connections; EOF means it died.
            number = announced.readline().strip()
        if not number:
            raise TestFailure("Xvfb did not start: " + self.xvfb.stderr.read().decode(errors="replace"))
        self.display = ":" + number.decode()
        runtime_dir = os.path.join(self.workdir, "runtime")
        os.mkdir(runtime_dir, 0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
        self.env.update(DISPLAY=self.display, XDG_RUNTIME_DIR=runtime_dir)
        return self

    def __exit__(self, *exc):
        for program in self.programs:
            program.kill()
        if self.sound_server is not None and self.sound_server.poll() is None:
            self.sound_server.kill()  # SIGKILL: it ends even while stopped
            self.sound_server.wait()
        if self.xvfb is not None and self.xvfb.poll() is None:
            self.xvfb.kill()
            self.xvfb.wait()
        shutil.rmtree(self.workdir, ignore_errors=True)
        for folder in self.user_folders:
            shutil.rmtree(folder, ignore_errors=True)
        return False

    def run(self, *args, check=True):
        result = subprocess.run(args, env=self.env, capture_output=True, timeout=20)
        if check and result.returncode != 0:
            raise TestFailure(f"{' '.join(args)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    def start_sound_server(self):
        """A PulseAudio server in the session's private runtime folder, with one null sink as
        the default output, for the programs started afterwards. It is killed with the
        session, even while stopped."""
        config = os.path.join(self.workdir, "sound-config")
        os.mkdir(config, 0o700)
        self.env["XDG_CONFIG_HOME"] = config  # the server's cookie
        self.env.pop("PULSE_SERVER", None)
        log_path = os.path.join(self.workdir, "sound-server.log")
        with open(log_path, "wb") as log:
            # norewinds=1: without it the null sink can hold a new stream back for a second.
            self.sound_server = subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                 "--load=module-native-protocol-unix",
                 "--load=module-null-sink sink_name=dummy rate=44100 norewinds=1"],
                env=self.env, stdout=log, stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "pulse", "native")
        if not poll(lambda: os.path.exists(socket) or self.sound_server.poll() is not None, 10):
            raise TestFailure("the sound server did not come up")
        if self.sound_server.poll() is not None:
            with open(log_path, "rb") as log:
                raise TestFailure("the sound server ended: " + log.read().decode(errors="replace"))

    def stop_sound_server(self):
        """The server stops answering, as one hung in the kernel or a debugger would."""
        self.sound_server.send_signal(signal.SIGSTOP)

    def install_program(self, executable):
        """Copies the executable, its media module and the sound folder beside it, into a fresh folder of its
        own, so that the files the program keeps beside itself land there; returns the copy."""
        folder = tempfile.mkdtemp(prefix="program-", dir=self.workdir)
        copy = os.path.join(folder, os.path.basename(executable))
        shutil.copy2(executable, copy)
        # The module the program loads after its first frame: the sound output and the camera.
        module = os.path.join(os.path.dirname(executable), "raffle_media.so")
        if os.path.exists(module):
            shutil.copy2(module, folder)
        sounds = os.path.join(os.path.dirname(executable), "sound")
        if os.path.isdir(sounds):
            shutil.copytree(sounds, os.path.join(folder, "sound"))
        return copy

    def user_env(self, user):
        """The session's environment for a program run as `user` (a pwd entry): the user's
        home and a runtime folder of the user's own, and no data or configuration folder
        chosen for the user."""
        runtime_dir = tempfile.mkdtemp(prefix=f"raffle-runtime-{user.pw_name}-")
        self.user_folders.append(runtime_dir)
        os.chown(runtime_dir, user.pw_uid, user.pw_gid)
        env = {k: v for k, v in self.env.items() if not k.startswith(("XDG_DATA", "XDG_CONFIG", "PULSE"))}
        env.update(HOME=user.pw_dir, USER=user.pw_name, LOGNAME=user.pw_name, XDG_RUNTIME_DIR=runtime_dir)
        return env

    def start_program(self, executable, args=(), user=None):
        """Starts the program with an empty temporary directory as its working directory; or,
        as `user` (a pwd entry) when given, in that user's home with the user's environment
        (user_env)."""
        if user is None:
            cwd, env, preexec = tempfile.mkdtemp(prefix="cwd-", dir=self.workdir), self.env, _die_with_parent
        else:
            cwd, env, preexec = user.pw_dir, self.user_env(user), lambda: _become(user)
        log_path = os.path.join(self.workdir, f"program-{len(self.programs)}.log")
        with open(log_path, "wb") as log:
            process = subprocess.Popen([*self.launcher, executable, *args], cwd=cwd, env=env, stdout=log,
                                       stderr=subprocess.STDOUT, preexec_fn=preexec)
        program = Program(process, os.path.basename(executable), log_path)
        self.programs.append(program)
        return program

    def visible_windows(self, window_class):
        """Geometry (x, y, width, height) of each viewable top-level window of the class."""
        return list(self.window_ids(window_class).values())

    def screenshot(self):
        """The whole screen as a Screen of 8-bit RGB pixels."""
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                             env=self.env, capture_output=True, timeout=20)
        if raw.returncode != 0 or len(raw.stdout) != SCREEN_WIDTH * SCREEN_HEIGHT * 3:
            raise TestFailure("screenshot failed: " + raw.stderr.decode(errors="replace"))
        return Screen(raw.stdout)

    def window_ids(self, window_class):
        """Ids of the viewable top-level windows of the class, with their geometry."""
        found = self.run("xdotool", "search", "--onlyvisible", "--class", window_class, check=False)
        windows = {}
        for window_id in found.split():
            info = self.run("xwininfo", "-id", window_id, check=False)
            fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s*(\S+)", info, re.M))
            if fields.get("Map State") != "IsViewable":
                continue
            windows[window_id] = tuple(int(fields[key]) for key in
                                       ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        return windows

    def click(self, x, y, count=1):
        """Moves the mouse there and clicks the left button; two clicks make a double-click."""
        self.run("xdotool", "mousemove", str(x), str(y))
        time.sleep(0.05)
        self.run("xdotool", "click", "--repeat", str(count), "--delay", "80", "1")

    def save_screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, timeout=20)


class Program:
    def __init__(self, process, window_class, log_path):
        self.process = process
        self.window_class = window_class
        self.log_path = log_path

    def output(self):
        """What the program has written to stdout and stderr so far."""
        with open(self.log_path, "rb") as log:
            return log.read().decode(errors="replace")

    def wait_exit(self, timeout):
        """The exit status, or None when the program is still running after `timeout` s."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Screen:
    def __init__(self, rgb):
        self.rgb = rgb

    def pixel(self, x, y):
        i = (y * SCREEN_WIDTH + x) * 3
        return tuple(self.rgb[i:i + 3])


def near(actual, expected, tolerance):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def poll(condition, timeout, interval=0.1):
    """Calls condition() until it returns a true value or `timeout` seconds pass; returns
    its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


class SkipTest(Exception):
    """Raised by a case that cannot run on this machine; its text says why."""


def run_reported(name, body, required=()):
    """Runs body() once the tools are there and returns the exit status: 0 passed (PASS name),
    1 failed or a required tool missing (FAIL name: why), 77 skipped (no X server or input
    tool, or a SkipTest)."""
    if missing(SKIP_WITHOUT):
        print("skipped: missing " + ", ".join(missing(SKIP_WITHOUT)))
        return SKIPPED
    if missing(REQUIRED_TOOLS + tuple(required)):
        print(f"FAIL {name}: missing " + ", ".join(missing(REQUIRED_TOOLS + tuple(required))))
        return 1
    try:
        body()
    except TestFailure as failure:
        print(f"FAIL {name}: {failure}")
        return 1
    except SkipTest as reason:
        print(f"skipped: {reason}")
        return SKIPPED
    print(f"PASS {name}")
    return 0


def run_in_session(name, case, *args):
    """run_reported for a case that runs on one fresh X session: case(session, *args)."""

    def body():
        with XSession() as session:
            case(session, *args)

    return run_reported(name, body)
