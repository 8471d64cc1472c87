#!/usr/bin/python3
"""Every script and program the README shows answers --help (its usage, and
for the scripts their exit codes), --version (NAME VERSION, the project
version) and refuses an unknown option with exit code 2 (the scripts with
their usage), each at once and without starting any work.
Usage: answers_check.py VERSION SOURCE_DIR [NAME=PROGRAM]..."""
import os
import signal
import subprocess
import sys

SCRIPTS = ["scripts/accuracy-report.sh", "scripts/bench-nodair.sh", "scripts/bench.sh", "scripts/format.sh",
           "scripts/fuzz-long.sh", "scripts/fuzz-short.sh", "scripts/install-deps.sh", "scripts/run.sh",
           "scripts/test.sh", "testbed/nodair/manual_run.sh"]
# Python tools, with the positional arguments that let argparse get to an unknown option.
PYTHON_TOOLS = [("testbed/chain/chain_report.py", ["report", "headset.csv", "calls.log"]),
                ("rig/plot_replay.py", ["replay.csv"])]
# run.sh --help builds the motion list tool; the others answer at once.
LIMIT_S = {"run.sh": 600}


def run(argv, limit):
    """(exit code, stdout, stderr); the whole process group is stopped at the limit."""
    p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, start_new_session=True)
    try:
        out, err = p.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
        return None, out, err
    return p.returncode, out, err


def check(name, argv, version, script, positionals=()):
    faults = []
    limit = LIMIT_S.get(name, 30)

    status, out, err = run(argv + ["--help"], limit)
    if status != 0 or "usage: " not in out.lower():
        faults.append(f"--help: exit {status}, no usage on standard output")
    elif script and "Exit codes:" not in out:
        faults.append("--help names no exit codes")

    status, out, err = run(argv + ["--version"], limit)
    if status != 0 or out != f"{name} {version}\n":
        faults.append(f"--version: exit {status}, printed {out[:200]!r} (expected {name} {version})")

    status, out, err = run(argv + list(positionals) + ["--no-such-option"], limit)
    if status != 2 or "--no-such-option" not in err:
        faults.append(f"--no-such-option: exit {status} (expected 2 with the option named on standard error)")
    elif script and "usage: " not in err.lower():
        faults.append("--no-such-option: no usage on standard error")
    return faults


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    version, source = argv[1], argv[2]
    cases = [(os.path.basename(s), ["bash", os.path.join(source, s)], True, ()) for s in SCRIPTS]
    cases += [(os.path.basename(p), ["/usr/bin/python3", os.path.join(source, p)], False, positionals)
              for p, positionals in PYTHON_TOOLS]
    for pair in argv[3:]:
        name, program = pair.split("=", 1)
        cases.append((name, [program], False, ()))
    failed = 0
    for name, command, script, positionals in cases:
        faults = check(name, command, version, script, positionals)
        for f in faults:
            print(f"{name}: {f}")
        failed += bool(faults)
    print(f"{len(cases) - failed} of {len(cases)} commands answer --help, --version and an unknown option")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
