#!/usr/bin/env python3
"""The repository's own scripts where they decide something: the format check, which must
fail when it cannot look at the files, and the package installer without root and sudo.

usage: tst_scripts.py REPOSITORY

Each case runs a copy of a script in a temporary folder, with a PATH of its own where the
case takes a tool away or puts a stand-in in its place.

Exit status: 0 passed, 1 failed.
"""

import os
import shutil
import subprocess
import sys
import tempfile

# What the scripts call, linked into each case's own PATH folder unless the case leaves it out.
TOOLS = ("bash", "env", "git", "clang-format", "dirname", "mktemp", "rm", "xargs", "grep", "sed", "sort",
         "tr", "realpath", "cat", "id", "dpkg-query")

FORMATTED = "int main()\n{\n    return 0;\n}\n"
UNFORMATTED = "int  main( ) { return 0 ; }\n"

# Reports every package as not installed, as on a machine that has none of them.
NOTHING_INSTALLED = "#!/bin/sh\nexit 1\n"
# An ordinary user.
NOT_ROOT = "#!/bin/sh\necho 1000\n"


class TestFailure(Exception):
    pass


def tool_folder(folder, leave_out=(), stand_ins=None):
    """A folder for PATH holding the tools, less those left out, and the stand-ins."""
    stand_ins = stand_ins or {}
    bin_folder = os.path.join(folder, "bin")
    os.makedirs(bin_folder)
    for tool in TOOLS:
        found = shutil.which(tool)
        if tool in leave_out or tool in stand_ins or found is None:
            continue
        os.symlink(found, os.path.join(bin_folder, tool))
    for tool, text in stand_ins.items():
        path = os.path.join(bin_folder, tool)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
    return bin_folder


def copy_of(repository, folder, script):
    os.makedirs(os.path.join(folder, "scripts"), exist_ok=True)
    shutil.copy(os.path.join(repository, "scripts", script), os.path.join(folder, "scripts", script))
    shutil.copy(os.path.join(repository, ".clang-format"), os.path.join(folder, ".clang-format"))
    return os.path.join(folder, "scripts", script)


def git(folder, *args):
    subprocess.run(["git", "-C", folder, *args], check=True, capture_output=True, timeout=60)


def run(script, path, *args):
    env = {"PATH": path, "HOME": os.path.dirname(os.path.dirname(script)), "LC_ALL": "C.UTF-8"}
    done = subprocess.run(["bash", script, *args], env=env, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


def format_cases(repository):
    # (what, source text, "clone" / "copy" / "inside another clone", tools left out,
    #  expected status, words the output must hold)
    cases = [
        ("a formatted file in a clone passes", FORMATTED, "clone", (), 0, ["all 1 C++ files are formatted"]),
        ("an unformatted file in a clone fails and is named", UNFORMATTED, "clone", (), 1, ["src/main.cpp"]),
        ("a copy that is not a clone fails, since git cannot list its files", UNFORMATTED, "copy", (), 2,
         ["not a git clone"]),
        ("a copy inside another clone fails, since git lists the other clone's files", UNFORMATTED,
         "inside another clone", (), 2, ["not a git clone"]),
        ("without git the check fails and says so", UNFORMATTED, "clone", ("git",), 2, ["git is missing"]),
        ("without clang-format the check fails and says so", UNFORMATTED, "clone", ("clang-format",), 2,
         ["clang-format is missing"]),
    ]
    failures = []
    for what, source, layout, leave_out, expected, words in cases:
        with tempfile.TemporaryDirectory(prefix="raffle-scripts-") as folder:
            outer = os.path.join(folder, "outer")
            project = os.path.join(outer, "project") if layout == "inside another clone" else outer
            os.makedirs(os.path.join(project, "src"))
            script = copy_of(repository, project, "format-check.sh")
            with open(os.path.join(project, "src", "main.cpp"), "w") as f:
                f.write(source)
            if layout == "clone":
                git(project, "init", "-q")
                git(project, "add", ".")
            elif layout == "inside another clone":
                git(outer, "init", "-q")
            path = tool_folder(folder, leave_out)
            status, output = run(script, path)
        if status != expected or not all(word in output for word in words):
            failures.append(f"{what}: status {status}, expected {expected} and {words} in:\n{output}")
    return failures


def deps_cases(repository):
    # (what, groups, expected status, words the output must hold, words it must not hold)
    unwanted = ["postgresql", "clang", "lintian", "libbenchmark", "pulseaudio"]
    cases = [
        ("building and running names the apt-get line root runs, without a test's or a benchmark's package",
         ["run"], 1, ["as root, run: apt-get update && apt-get install -y --no-install-recommends ",
                      " qt6-base-dev ", " xvfb "], ["sudo:", *unwanted]),
        ("the tests name the script itself, since apt-get alone gives PostgreSQL a cluster and a service",
         ["test"], 1, ["as root, run: /", "/scripts/deps.sh test"], ["sudo:", "apt-get install -y"]),
        ("a group the script does not know is refused", ["everything"], 2, ["usage:"], []),
        ("no group is refused", [], 2, ["usage:"], []),
    ]
    failures = []
    for what, groups, expected, words, absent in cases:
        with tempfile.TemporaryDirectory(prefix="raffle-scripts-") as folder:
            script = copy_of(repository, folder, "deps.sh")
            path = tool_folder(folder, stand_ins={"dpkg-query": NOTHING_INSTALLED, "id": NOT_ROOT})
            status, output = run(script, path, *groups)
        if (status != expected or not all(word in output for word in words)
                or any(word in output for word in absent)):
            failures.append(f"{what}: status {status}, expected {expected}, {words} and none of {absent} in:\n"
                            f"{output}")
    return failures


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    repository = os.path.abspath(argv[1])
    failures = format_cases(repository) + deps_cases(repository)
    for failure in failures:
        print(f"FAIL {failure}")
    if failures:
        return 1
    print("PASS scripts")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
