"""Orvomath from Python: the orientation library through ctypes.

    import orvomath
    tracker = orvomath.Tracker(mode_code=1023)
    att = tracker.update(gyro=(0, 0, 10), acc=(0, 0, -1), mag=(20, 0, 40))

    time, gyro, acc, mag = orvomath.read_log("data/sensor_data.csv")
    result = orvomath.replay(time, gyro, acc, mag, signs=(1, -1, -1))

Tracker runs one device sample by sample; replay runs a whole log as
orvo_replay does and returns NumPy arrays. The record is TrackerState, a
ctypes structure of orvomath.h's layout; Library loads liborvomath.so.1
(or the file $ORVOMATH_LIBRARY or library= names).
"""

from ._library import EXPORTS, LIBRARY_ENV, Library, LibraryError, load_library
from ._record import ABI_MAJOR, GyroAxisBlock, TrackerState
from ._replay import CSV_HEADER, ReplayResult, read_log, replay
from ._settings import DEFAULTS as SETTINGS
from ._tracker import FILTERS, Attitude, Tracker

try:
    from ._version import __version__
except ImportError:  # a source tree that was never built or installed
    __version__ = "%d.unknown" % ABI_MAJOR

__all__ = [
    "ABI_MAJOR",
    "Attitude",
    "CSV_HEADER",
    "EXPORTS",
    "FILTERS",
    "GyroAxisBlock",
    "LIBRARY_ENV",
    "Library",
    "LibraryError",
    "ReplayResult",
    "SETTINGS",
    "Tracker",
    "TrackerState",
    "load_library",
    "read_log",
    "replay",
]
