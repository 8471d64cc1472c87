"""Orvomath from Python: the orientation library and its caller core
through ctypes.

    import orvomath
    tracker = orvomath.Tracker(mode_code=1023)
    att = tracker.update(gyro=(0, 0, 10), acc=(0, 0, -1), mag=(20, 0, 40))

    time, gyro, acc, mag = orvomath.read_log("data/sensor_data.csv")
    result = orvomath.replay(time, gyro, acc, mag, signs=(1, -1, -1))

Tracker runs one device sample by sample; replay runs a whole log as
orvo_replay does and returns NumPy arrays. Both go through the caller
core's C library, liborvocaller.so.1 (CallerLibrary; $ORVOCALLER_LIBRARY or
caller_library= names another file), which runs on liborvomath.so.1
(Library; $ORVOMATH_LIBRARY or library=). The record is TrackerState, a
ctypes structure of orvomath.h's layout. SETTINGS is the caller's settings
table and FILTERS the estimators it offers, both read from the library.
"""

from ._caller import CALLER_LIBRARY_ENV, CallerLibrary, Setting, load_caller_library
from ._library import EXPORTS, LIBRARY_ENV, Library, LibraryError, load_library
from ._record import ABI_MAJOR, GyroAxisBlock, TrackerState
from ._replay import CSV_HEADER, ReplayResult, read_log, replay
from ._tracker import Attitude, Tracker

try:
    from ._version import __version__
except ImportError:  # a source tree that was never built or installed
    __version__ = "%d.unknown" % ABI_MAJOR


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
