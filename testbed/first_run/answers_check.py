#!/usr/bin/python3
"""Every script and program answers --help (its usage, and for the scripts
their exit codes), --version (NAME VERSION, the project version) and
refuses an unknown option with exit code 2 (the scripts with their usage),
each at once and without starting any work. The commands are found, not
listed:
  scripts      every executable file in scripts/, and every tracked shell
               script elsewhere that sources scripts/script_options.sh
  Python tools every tracked .py file with a __main__ block outside the test
               code (tests/ folders and testbed/), and every test-bed one
               that takes its --version from scripts/project_version.py
  programs     every line NAME|FILE|GUI of each --programs list (the build's
               programs.txt, cmake/program_list.cmake)
  installed    what `cmake --install` of --install BUILD_DIR lays out (with
               the Python package's component): bin/ and the Python examples
Windows programs run under --wine RUNNER, from --app-dir when a file of their
name is there (beside the stand-ins); a GUI-subsystem one answers /? and
/version instead, and ignores an unknown argument by design.
Usage: answers_check.py VERSION SOURCE_DIR [--programs FILE]... [--install BUILD_DIR]
                        [--work DIR] [--wine RUNNER [--app-dir DIR]]"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys

MAIN_BLOCK = re.compile(r"^if __name__ == [\"']__main__[\"']:", re.M)
HELPER_IMPORT = re.compile(r"^from project_version import", re.M)
# Positional arguments that let argparse get as far as an unknown option.
POSITIONALS = {"chain_report.py": ["report", "headset.csv", "calls.log"], "plot_replay.py": ["replay.csv"],
               "plot_recording.py": ["recording.csv"]}
# How a program refuses an unknown option when not with exit code 2 on
# standard error: NodairCheck's 2 says Nodair would start without the
# headset, and it writes every line on standard output.
REFUSAL = {"NodairCheck": (3, "stdout")}
# run.sh --help builds the motion list tool; Wine starts slowly on a loaded
# machine; the others answer at once.
LIMIT_S = {"run.sh": 600}
DEFAULT_LIMIT_S, WINE_LIMIT_S = 30, 300


class Entry:
    def __init__(self, name, argv, kind, env=None, slash=False):
        self.name, self.argv, self.kind, self.env, self.slash = name, argv, kind, env, slash


def run(entry, args, limit):
    """(exit code, stdout, stderr); the whole process group is stopped at the limit."""
    env = dict(os.environ, **(entry.env or {}))
    p = subprocess.Popen(entry.argv + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, start_new_session=True, env=env)
    try:
        out, err = p.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
        return None, out, err
    return p.returncode, out.replace("\r\n", "\n"), err.replace("\r\n", "\n")


def shown(text):
    return repr(text[:300])


def check(entry, version, limit):
    faults = []
    script = entry.kind == "script"
    help_opt, version_opt = ("/?", "/version") if entry.slash else ("--help", "--version")

    status, out, err = run(entry, [help_opt], limit)
    if status != 0 or "usage: " not in out.lower():
        faults.append(f"{help_opt}: exit {status}, no usage on standard output; printed {shown(out)},"
                      f" on standard error {shown(err)}")
    elif script and "Exit codes:" not in out:
        faults.append(f"{help_opt} names no exit codes; printed {shown(out)}")

    status, out, err = run(entry, [version_opt], limit)
    if status != 0 or out != f"{entry.name} {version}\n":
        faults.append(f"{version_opt}: exit {status}, printed {shown(out)}, on standard error {shown(err)}"
                      f" (expected '{entry.name} {version}')")

    if not entry.slash:
        code, stream = REFUSAL.get(entry.name, (2, "stderr"))
        status, out, err = run(entry, POSITIONALS.get(entry.name, []) + ["--no-such-option"], limit)
        if status != code or "--no-such-option" not in (out if stream == "stdout" else err):
            faults.append(f"--no-such-option: exit {status}, printed {shown(out)}, on standard error {shown(err)}"
                          f" (expected {code} with the option named on {stream})")
        elif script and "usage: " not in err.lower():
            faults.append(f"--no-such-option: no usage on standard error; printed {shown(err)}")
    return faults


def tracked(source, pattern):
    out = subprocess.run(["git", "-C", source, "ls-files", "-z", pattern], capture_output=True, text=True,
                         check=True).stdout
    return sorted(f for f in out.split("\0") if f)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def scripts(source):
    found = [os.path.join("scripts", f) for f in sorted(os.listdir(os.path.join(source, "scripts")))
             if os.path.isfile(os.path.join(source, "scripts", f))
             and os.access(os.path.join(source, "scripts", f), os.X_OK)]
    found += [f for f in tracked(source, "*.sh") if not f.startswith("scripts/")
              and re.search(r"^\. .*scripts/script_options\.sh", read(os.path.join(source, f)), re.M)]
    return [Entry(os.path.basename(f), ["bash", os.path.join(source, f)], "script") for f in found]


def python_tools(source):
    found = []
    for f in tracked(source, "*.py"):
        text = read(os.path.join(source, f))
        if not MAIN_BLOCK.search(text):
            continue
        parts = f.split("/")
        if "tests" in parts[:-1]:
            continue
        if parts[0] == "testbed" and not HELPER_IMPORT.search(text):
            continue
        found.append(f)
    return [Entry(os.path.basename(f), ["/usr/bin/python3", os.path.join(source, f)], "python") for f in found]


def listed_programs(path, wine, app_dir):
    entries = []
    for line in read(path).splitlines():
        if not line.strip():
            continue
        name, program, gui = line.split("|")
        if program.lower().endswith(".exe"):
            if not wine:
                continue
            beside = os.path.join(app_dir or "", os.path.basename(program))
            if app_dir and os.path.exists(beside):
                program = beside
            entries.append(Entry(name, [wine, program], "windows", slash=gui == "1"))
        elif not wine:
            entries.append(Entry(name, [program], "program"))
    return entries


def installed(build, work):
    prefix = os.path.join(work, "install")
    shutil.rmtree(prefix, ignore_errors=True)
    for component in ([], ["--component", "python"]):
        subprocess.run(["cmake", "--install", build, "--prefix", prefix] + component, check=True,
                       stdout=subprocess.DEVNULL)
    entries = []
    bin_dir = os.path.join(prefix, "bin")
    if os.path.isdir(bin_dir):
        entries += [Entry(f, [os.path.join(bin_dir, f)], "installed") for f in sorted(os.listdir(bin_dir))
                    if os.access(os.path.join(bin_dir, f), os.X_OK)]
    packages = [os.path.join(d, "dist-packages") for d, subdirs, _ in os.walk(prefix) if "dist-packages" in subdirs]
    env = {"PYTHONPATH": os.pathsep.join(packages)}
    for d, _, files in sorted(os.walk(os.path.join(prefix, "share"))):
        for f in sorted(files):
            path = os.path.join(d, f)
            if f.endswith(".py") and MAIN_BLOCK.search(read(path)):
                entries.append(Entry(f, ["/usr/bin/python3", path], "installed", env=env))
    return entries


def main(argv):
    p = argparse.ArgumentParser(usage=__doc__.rsplit("Usage: ", 1)[1])
    p.add_argument("version")
    p.add_argument("source")
    p.add_argument("--programs", action="append", default=[])
    p.add_argument("--install")
    p.add_argument("--work", default=".")
    p.add_argument("--wine")
    p.add_argument("--app-dir")
    args = p.parse_args(argv[1:])

    entries = []
    if not args.wine:
        entries += scripts(args.source) + python_tools(args.source)
    for path in args.programs:
        entries += listed_programs(path, args.wine, args.app_dir)
    if args.install:
        entries += installed(args.install, args.work)
    failed = 0
    for entry in entries:
        limit = WINE_LIMIT_S if entry.kind == "windows" else LIMIT_S.get(entry.name, DEFAULT_LIMIT_S)
        faults = check(entry, args.version, limit)
        for f in faults:
            print(f"{entry.name} ({' '.join(entry.argv[-1:])}): {f}")
        failed += bool(faults)
    kinds = ", ".join(sorted({e.kind for e in entries}))
    print(f"{len(entries) - failed} of {len(entries)} commands ({kinds}) answer --help, --version"
          " and an unknown option")
    return 1 if failed or not entries else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
