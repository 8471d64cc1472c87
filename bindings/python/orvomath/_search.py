"""Where the package looks for its shared libraries when no file is named.

In order: the package's own folder (a package that carries them), the
build tree (build/linux) of the source it was installed from (or lies
in), the lib folders of the prefix it is installed under, then the
system's loader.
"""

import os
import sysconfig

PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

# The build tree's folders of each library, relative to a build folder.
BUILD_SUBDIRS = {"orvocaller": os.path.join("caller", "c_api"), "orvomath": "orvomath"}


def _is_source_root(path):
    try:
        with open(os.path.join(path, "CMakeLists.txt"), encoding="utf-8") as f:
            return "project(orvomath " in f.read(4096)
    except OSError:
        return False


def source_roots():
    """The source trees whose builds count: the one pip installed the
    package from (written in at install) and the one the package lies in."""
    roots = []
    try:
        from ._built_from import SOURCE_ROOT

        roots.append(SOURCE_ROOT)
    except ImportError:
        pass
    roots.append(os.path.dirname(os.path.dirname(os.path.dirname(PACKAGE_DIR))))  # ROOT/bindings/python/orvomath
    seen = []
    for root in roots:
        root = os.path.abspath(root)
        if root not in seen and _is_source_root(root):
            seen.append(root)
    return seen


def _build_dir(root, subdir):
    # The linux preset's folder only: a sanitizer build's library would
    # end the process when loaded into a Python without its runtime.
    return os.path.join(root, "build", "linux", subdir)


def _prefix_lib_dirs():
    # PREFIX/lib/python3[.X]/{dist,site}-packages/orvomath -> PREFIX/lib[/MULTIARCH]
    packages = os.path.dirname(PACKAGE_DIR)
    python_dir = os.path.dirname(packages)
    lib = os.path.dirname(python_dir)
    if not (os.path.basename(packages) in ("dist-packages", "site-packages")
            and os.path.basename(python_dir).startswith("python")):
        return []
    multiarch = sysconfig.get_config_var("MULTIARCH")
    return ([os.path.join(lib, multiarch)] if multiarch else []) + [lib]


def search_dirs(library):
    """(folder, what it is) pairs for library ("orvocaller" or "orvomath"),
    in the order they are tried."""
    places = [(PACKAGE_DIR, "the package's folder")]
    for root in source_roots():
        places.append((_build_dir(root, BUILD_SUBDIRS[library]), "the build tree"))
    places += [(d, "the installed prefix") for d in _prefix_lib_dirs()]
    seen, unique = set(), []
    for folder, what in places:
        if folder not in seen:
            seen.add(folder)
            unique.append((folder, what))
    return unique
