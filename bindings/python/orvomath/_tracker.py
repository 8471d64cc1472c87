"""Tracker: one device through the caller core, fed one sample at a time."""

import collections
import ctypes

from . import _caller

Attitude = collections.namedtuple("Attitude", "roll pitch yaw heading_abs loc_acc_x loc_acc_y loc_acc_z")
Attitude.__doc__ = """The orientation after a sample: roll, pitch, yaw and the absolute
heading in radians (primary frame, R = Rz(yaw) Ry(pitch) Rx(roll), x forward,
y right, z down; roll, pitch and yaw relative to the centre once re-centred),
the world-frame linear acceleration in g."""


def _vector(name, value):
    try:
        values = [float(v) for v in value]
    except (TypeError, ValueError):
        raise TypeError("%s: expected three numbers, got %r" % (name, value)) from None
    if len(values) != 3:
        raise ValueError("%s: expected three numbers (x, y, z), got %d" % (name, len(values)))
    return (ctypes.c_double * 3)(*values)


def attitude_of(o):
    la = o.loc_acc_g
    return Attitude(o.roll_rad, o.pitch_rad, o.yaw_rad, o.heading_abs_rad, la[0], la[1], la[2])


class Tracker:
    """One device through the caller core (liborvocaller), as orvo_stream
    and the headsets run it.

    Settings by name, those of the caller's settings table (orvomath.SETTINGS,
    the names of orvo_replay's options and the headset's settings file, or
    the record's: mode_code, comp_gain, ...), e.g. Tracker(mode=511,
    gain=0.1); a text value is read as the command line reads it.
    defaults: what the settings start from, "exact" (the rig's simulated
    sensor) or "real" (chosen on real sensors). any_mode: allow a mode
    outside 222, 223, 511, 1023. filter: the estimator (orvomath.FILTERS);
    None keeps the defaults' one.

    Each update() is one library sample of 1/125 s: gyroscope in deg/s,
    accelerometer in g (a level device reads (0, 0, -1)), magnetometer in
    any unit; axes x forward, y right, z down. The first `align` samples
    run with the gyroscope off, taking the attitude from gravity and the
    field.

    caller_library: a CallerLibrary, a path, or None for the default (see
    CallerLibrary); library: the Orvomath library (a Library or a path) it
    must run on, None for the one it finds."""

    def __init__(self, filter=None, library=None, caller_library=None, defaults="exact", any_mode=False, **settings):
        self.caller_library = _caller.load_caller_library(caller_library)
        self.library = self.caller_library.math(library)
        if filter is not None:
            settings = dict(settings, filter=filter)
        lib = self.caller_library
        self._handle = _caller.new_caller(lib, settings, defaults, any_mode)
        self._free = lib.free
        self._step = lib.step
        self._lib = lib
        self._out = _caller.Orientation()
        self._out_ref = ctypes.byref(self._out)
        self._last = None
        # As given; None: the defaults' estimator.
        self.filter = filter

    def __del__(self):
        handle = getattr(self, "_handle", None)
        if handle:
            self._free(handle)
            self._handle = None

    def update(self, gyro, acc, mag, period_scale=1.0):
        """One sample: gyro (deg/s), acc (g), mag, three numbers each.
        period_scale: the sample's length in units of 1/125 s. Returns the
        Attitude. A reading that is not finite or beyond its sensor's limit
        raises ValueError and leaves the tracker as it was."""
        g = _vector("gyro", gyro)
        a = _vector("acc", acc)
        m = _vector("mag", mag)
        status = self._step(self._handle, g, a, m, float(period_scale), self._out_ref)
        if status != _caller.OK:
            _caller.raise_for(self._lib, self._handle, status)
        self._last = attitude_of(self._out)
        return self._last

    def recentre(self):
        """From now on roll, pitch and yaw are relative to the attitude of
        the last sample. RuntimeError before the first."""
        status = self._lib.recentre(self._handle)
        if status != _caller.OK:
            _caller.raise_for(self._lib, self._handle, status)

    def clear_centre(self):
        """Back to the attitude itself."""
        self._lib.clear_centre(self._handle)

    @property
    def samples(self):
        """Samples taken so far."""
        return self._lib.samples(self._handle)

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
        caller's own memory), None with another filter."""
        record = self._lib.record(self._handle)
        if not record:
            return None
        state = record.contents
        state._owner = self  # the record lives as long as the tracker
        return state
