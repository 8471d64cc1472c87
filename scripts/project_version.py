"""The project version for the Python tools' --version: project() of the
top-level CMakeLists.txt, as scripts/script_options.sh reads it."""
import os
import subprocess

_OPTIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "script_options.sh")


def project_version():
    run = subprocess.run(["bash", "-c", '. "$1" && project_version', "bash", _OPTIONS],
                         capture_output=True, text=True, check=True)
    return run.stdout.strip()
