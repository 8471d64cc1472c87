"""Orvomath from Python: the orientation library and its caller core
through ctypes.

    import orvomath
    with orvomath.Tracker() as tracker:
        att = tracker.update(gyro=(0, 0, 10), acc=(0, 0, -1), mag=(20, 0, 40))

    time, gyro, acc, mag = orvomath.read_log("data/sensor_data.csv")
    result = orvomath.replay(time, gyro, acc, mag, signs=(1, -1, -1))

Tracker runs one device sample by sample; replay runs a whole log as
orvo_replay does and returns NumPy arrays. Both start from the settings of
orvo_stream, the live tracker (defaults="real"); defaults="exact" takes the
Orvomath library with the maker's settings (orvo_replay --defaults exact).

The Orvomath library keeps state for the whole process, so a process runs
one caller on the Orvomath estimator (filter="orvomath", the exact
defaults' one) at a time: making a second Tracker on it while one is open,
or calling replay() on it meanwhile, raises ValueError with the library's
message. Close a Tracker (close(), or a `with` block) to make another.
Trackers on orvoahrs (the real defaults' estimator) are independent.

Both go through the caller core's C library, liborvocaller.so.1
(CallerLibrary), which runs on liborvomath.so.1 (Library). Without a file
named ($ORVOCALLER_LIBRARY or caller_library=; $ORVOMATH_LIBRARY or
library=) each is looked for in the package's folder, the build tree of
the source the package was installed from (build/linux), the lib folders
of the prefix it is installed under, then by the system's loader; a
LibraryError lists every place tried. The record is TrackerState, a ctypes
structure of orvomath.h's layout. SETTINGS is the caller's settings table
and FILTERS the estimators it offers, both read from the library.
"""

from ._caller import CALLER_LIBRARY_ENV, CallerLibrary, Setting, load_caller_library
from ._library import EXPORTS, LIBRARY_ENV, Library, LibraryError, load_library
from ._record import ABI_MAJOR, GyroAxisBlock, TrackerState
from ._replay import CSV_HEADER, ReplayResult, read_log, replay
from ._tracker import Attitude, Tracker

try:
    from ._version import __version__
except ImportError:  # the source tree: the version its project() gives
    def _tree_version():
        import os
        import re

        top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "CMakeLists.txt")
        try:
            with open(top, encoding="utf-8") as f:
                m = re.search(r"^project\(orvomath VERSION ([0-9][0-9.]*)", f.read(), re.M)
        except OSError:
            m = None
        return m.group(1) if m else "%d.unknown" % ABI_MAJOR

    __version__ = _tree_version()
    del _tree_version


def __getattr__(name):
    # Read from the default caller library on first use.
    if name == "SETTINGS":
        return dict(load_caller_library().table())
    if name == "FILTERS":
        return load_caller_library().table()["filter"].choices
    raise AttributeError("module 'orvomath' has no attribute %r" % name)


__all__ = [
    "ABI_MAJOR",
    "Attitude",
    "CALLER_LIBRARY_ENV",
    "CSV_HEADER",
    "CallerLibrary",
    "EXPORTS",
    "FILTERS",
    "GyroAxisBlock",
    "LIBRARY_ENV",
    "Library",
    "LibraryError",
    "ReplayResult",
    "SETTINGS",
    "Setting",
    "Tracker",
    "TrackerState",
    "load_caller_library",
    "load_library",
    "read_log",
    "replay",
]
