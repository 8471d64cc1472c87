"""The options every Python tool answers, as scripts/script_options.sh
gives them to the shell scripts: --version prints the project version as
written in project() of the top-level CMakeLists.txt, --help the usage, and
an unknown option gets the usage on standard error and exit code 2. Tools
with argparse take only project_version() (for action="version")."""
import os
import subprocess
import sys

_OPTIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "script_options.sh")


def project_version():
    run = subprocess.run(["bash", "-c", '. "$1" && project_version', "bash", _OPTIONS],
                         capture_output=True, text=True, check=True)
    return run.stdout.strip()


def answer_help_and_version(who, usage, args):
    """Answers --help or --version wherever it stands among args; True when
    it did (the tool then ends with exit code 0)."""
    for a in args:
        if a in ("-h", "--help"):
            print(usage.strip())
            return True
        if a == "--version":
            print(f"{who} {project_version()}")
            return True
    return False


def refuse_argument(who, reason, usage):
    """The reason and the usage on standard error; returns the exit code, 2."""
    print(f"{who}: {reason}\n\n{usage.strip()}", file=sys.stderr)
    return 2
