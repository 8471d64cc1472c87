"""Tracker: one device through the caller core, fed one sample at a time."""

import collections
import ctypes

from . import _caller, _checks

Attitude = collections.namedtuple("Attitude", "roll pitch yaw heading_abs loc_acc_x loc_acc_y loc_acc_z")
Attitude.__doc__ = """The orientation after a sample: roll, pitch, yaw and the absolute
heading in radians (primary frame, R = Rz(yaw) Ry(pitch) Rx(roll), x forward,
y right, z down; roll, pitch and yaw relative to the centre once re-centred),
the world-frame linear acceleration in g."""


def attitude_of(o):
    la = o.loc_acc_g
    return Attitude(o.roll_rad, o.pitch_rad, o.yaw_rad, o.heading_abs_rad, la[0], la[1], la[2])


class _Handle:
    """A caller handle and the function that frees it: freed when the last
    of its users (the tracker, the records it handed out) lets go."""

    def __init__(self, lib, pointer):
        self.pointer = pointer
        self._free = lib.free

    def __del__(self):
        if self.pointer:
            self._free(self.pointer)
            self.pointer = None


class Tracker:
    """One device through the caller core (liborvocaller), as orvo_stream
    and the headsets run it.

    Settings by name, those of the caller's settings table (orvomath.SETTINGS,
    the names of orvo_replay's options and the headset's settings file, or
    the record's: mode_code, comp_gain, ...), e.g. Tracker(mode=511,
    gain=0.1); a text value is read as the command line reads it.
    defaults: what the settings start from, "real" (the default: those of
    orvo_stream, chosen on real sensors) or "exact" (the Orvomath library
    with the maker's settings, the rig's simulated sensor; orvo_replay
    --defaults exact). any_mode: allow a mode outside 222, 223, 511, 1023.
    filter: the estimator (orvomath.FILTERS); None keeps the defaults' one.

    Each update() is one library sample of 1/125 s: gyroscope in deg/s,
    accelerometer in g (a level device reads (0, 0, -1)), magnetometer in
    any unit; axes x forward, y right, z down. The first `align` samples
    run with the gyroscope off, taking the attitude from gravity and the
    field.

    The Orvomath library keeps state of its own for the whole process, so
    one process runs one caller on the Orvomath estimator at a time: while
    one lives (a Tracker not yet closed, or a replay() running), making
    another raises ValueError with the library's message. Trackers on
    orvoahrs are independent. close() (or the end of a `with` block) lets
    go of the caller at once; a Tracker cannot be copied or pickled
    (TypeError): make a new one with the same settings.

    caller_library: a CallerLibrary, a path, or None for the default (see
    CallerLibrary); library: the Orvomath library (a Library or a path) it
    must run on, None for the one it finds."""

    def __init__(self, filter=None, library=None, caller_library=None, defaults=_caller.DEFAULTS, any_mode=False,
                 **settings):
        self._handle = None
        self.caller_library = _caller.load_caller_library(caller_library)
        self.library = self.caller_library.math(library)
        if filter is not None:
            settings = dict(settings, filter=filter)
        lib = self.caller_library
        self._handle = _Handle(lib, _caller.new_caller(lib, settings, defaults, any_mode))
        self._step = lib.step
        self._lib = lib
        self._out = _caller.Orientation()
        self._out_ref = ctypes.byref(self._out)
        self._last = None
        # As given; None: the defaults' estimator.
        self.filter = filter
        self.defaults = defaults

    def close(self):
        """Lets go of the caller (records from .state keep their memory);
        any later call but close() raises ValueError."""
        self._handle = None

    @property
    def closed(self):
        return self._handle is None

    def __enter__(self):
        self._live()
        return self

    def __exit__(self, *exc):
        self.close()

    def _live(self):
        if self._handle is None:
            raise ValueError("the Tracker is closed")
        return self._handle.pointer

    def __copy__(self):
        raise TypeError("a Tracker cannot be copied: it owns its caller in the C library; make a new Tracker")

    def __deepcopy__(self, memo):
        self.__copy__()

    def __reduce_ex__(self, protocol):
        raise TypeError("a Tracker cannot be pickled: it owns its caller in the C library; save its settings")

    def update(self, gyro, acc, mag, period_scale=1.0):
        """One sample: gyro (deg/s), acc (g), mag, three numbers each (a
        sequence or an array). period_scale: the sample's length in units
        of 1/125 s. Returns the Attitude. A reading that is not finite or
        beyond its sensor's limit raises ValueError and leaves the tracker
        as it was."""
        g = (ctypes.c_double * 3)(*_checks.triple("gyro", gyro))
        a = (ctypes.c_double * 3)(*_checks.triple("acc", acc))
        m = (ctypes.c_double * 3)(*_checks.triple("mag", mag))
        scale = _checks.real("period_scale", period_scale)
        handle = self._live()
        status = self._step(handle, g, a, m, scale, self._out_ref)
        if status != _caller.OK:
            _caller.raise_for(self._lib, handle, status)
        self._last = attitude_of(self._out)
        return self._last

    def recentre(self):
        """From now on roll, pitch and yaw are relative to the attitude of
        the last sample. RuntimeError before the first."""
        handle = self._live()
        status = self._lib.recentre(handle)
        if status != _caller.OK:
            _caller.raise_for(self._lib, handle, status)

    def clear_centre(self):
        """Back to the attitude itself."""
        self._lib.clear_centre(self._live())

    @property
    def samples(self):
        """Samples taken so far."""
        return self._lib.samples(self._live())

    @property
    def attitude(self):
        """The Attitude after the last sample, None before the first."""
        return self._last

    @property
    def gyro_bias_dps(self):
        """The gyroscope bias the estimator took off at the last sample,
        deg/s, x, y, z; None before the first."""
        return tuple(self._out.gyro_bias_dps) if self._last is not None else None

    @property
    def state(self):
        """The Orvomath record behind the tracker (a TrackerState over the
        caller's own memory, which lives as long as the record does), None
        with another filter."""
        record = self._lib.record(self._live())
        if not record:
            return None
        state = record.contents
        state._owner = self._handle
        return state
