"""The version comes from the project's CMakeLists.txt, the one place it is
written; the build writes it into orvomath/_version.py."""

import os
import re

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    path = os.path.join(HERE, "..", "..", "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        match = re.search(r"project\(orvomath VERSION ([0-9]+\.[0-9]+\.[0-9]+)", f.read())
    if not match:
        raise RuntimeError("no project version in " + path)
    return match.group(1)


VERSION = project_version()


class BuildWithVersion(build_py):
    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "orvomath", "_version.py")
        with open(target, "w", encoding="utf-8") as f:
            f.write('__version__ = "%s"\n' % VERSION)


setup(version=VERSION, cmdclass={"build_py": BuildWithVersion})
