"""The version comes from the project's CMakeLists.txt, the one place it is
written; the build writes it into orvomath/_version.py, and the source
tree's root into orvomath/_built_from.py (its build tree is where the
package looks for the libraries). setuptools' work files (build/,
*.egg-info) go to a temporary folder, not into the source tree."""

import atexit
import os
import re
import shutil
import tempfile

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def project_version():
    path = os.path.join(ROOT, "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        match = re.search(r"project\(orvomath VERSION ([0-9]+\.[0-9]+\.[0-9]+)", f.read())
    if not match:
        raise RuntimeError("no project version in " + path)
    return match.group(1)


VERSION = project_version()
WORK = tempfile.mkdtemp(prefix="orvomath-setup-")
atexit.register(shutil.rmtree, WORK, True)


class BuildWithVersion(build_py):
    def run(self):
        super().run()
        written = {"_version.py": "__version__ = %r\n" % VERSION, "_built_from.py": "SOURCE_ROOT = %r\n" % ROOT}
        for name, text in written.items():
            with open(os.path.join(self.build_lib, "orvomath", name), "w", encoding="utf-8") as f:
                f.write(text)


setup(
    version=VERSION,
    cmdclass={"build_py": BuildWithVersion},
    options={"build": {"build_base": os.path.join(WORK, "build")}, "egg_info": {"egg_base": WORK}},
)
