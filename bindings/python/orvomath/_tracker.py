"""Tracker: one device's record, fed one sample at a time."""

import collections
import ctypes
import math

from . import _settings
from ._library import load_library
from ._record import TrackerState

# Estimators behind Tracker and replay; the one this package has.
FILTERS = ("orvomath",)

ORVO_OPT_GYRO = 4

Attitude = collections.namedtuple("Attitude", "roll pitch yaw heading_abs loc_acc_x loc_acc_y loc_acc_z")
Attitude.__doc__ = """The orientation after a sample: roll, pitch, yaw and the absolute
heading in radians (primary frame, R = Rz(yaw) Ry(pitch) Rx(roll), x forward,
y right, z down), the world-frame linear acceleration in g."""


def check_filter(name):
    if name not in FILTERS:
        raise NotImplementedError("filter %r is not available; this version has: %s" % (name, ", ".join(FILTERS)))


def _vector(name, value):
    try:
        values = [float(v) for v in value]
    except (TypeError, ValueError):
        raise TypeError("%s: expected three numbers, got %r" % (name, value)) from None
    if len(values) != 3:
        raise ValueError("%s: expected three numbers (x, y, z), got %d" % (name, len(values)))
    for axis, v in zip("xyz", values):
        if not math.isfinite(v):
            raise ValueError("%s %s is %r: every reading must be finite" % (name, axis, v))
    return values


class Tracker:
    """One device through Orvomath, as a device driver runs it.

    Settings by name (see orvomath.SETTINGS), e.g.
    Tracker(mode_code=511, comp_gain=0.1). Each update() is one library
    sample of 1/125 s: gyroscope in deg/s (turned into the record's
    increments through an ideal converter at the gyro_offset zero level, so
    offset learning acts on what bias remains), accelerometer in g (a level
    device reads (0, 0, -1)), magnetometer in any unit; axes x forward,
    y right, z down. The first align_samples samples run with the gyroscope
    off, taking the attitude from gravity and the field.

    library: a Library, a path, or None for the default (see Library).
    filter: the estimator; only "orvomath" exists in this version."""

    def __init__(self, filter="orvomath", library=None, **settings):
        check_filter(filter)
        self.filter = filter
        self.settings = _settings.resolve(settings)
        self.library = library if hasattr(library, "All_Calc_Orvo") else load_library(library)
        self.state = TrackerState()
        self.samples = 0
        self._all_calc = self.library.All_Calc_Orvo
        self._state_ref = ctypes.byref(self.state)
        c = self.settings
        s = self.state
        s.mode_code = c["mode_code"]
        s.calc_options = c["calc_options"]
        s.comp_gain = c["comp_gain"]
        s.rate_tolerance_deg = c["rate_tolerance_deg"]
        s.mag_inclination_deg = c["mag_inclination_deg"]
        s.mag_heading_offset = c["mag_heading_offset"]
        s.mag_z_sign_limit = c["mag_z_sign_limit"]
        s.acc_offset_z = c["acc_offset_z"]
        s.acc_scale_z = c["acc_scale_z"]
        for i in range(3):
            s.gyro_deadband[i] = c["gyro_deadband"][i]
            s.gyro_sensitivity[i] = c["gyro_sensitivity"][i]
            s.gyro_offset[i] = c["gyro_offset"][i]
        self._zero = c["gyro_offset"]
        self._sens = c["gyro_sensitivity"]
        self._two_axis_compass = c["mode_code"] in (222, 223)

    def update(self, gyro, acc, mag, period_scale=1.0):
        """One sample: gyro (deg/s), acc (g), mag, three numbers each.
        period_scale: the sample's length in units of 1/125 s. Returns the
        Attitude. A reading that is not finite raises ValueError and leaves
        the tracker as it was."""
        g = _vector("gyro", gyro)
        a = _vector("acc", acc)
        m = _vector("mag", mag)
        period_scale = float(period_scale)
        if not (math.isfinite(period_scale) and period_scale > 0.0):
            raise ValueError("period_scale: expected a finite number above 0, got %r" % period_scale)
        return self._step(g, a, m, period_scale)

    def _step(self, g, a, m, period_scale):
        # Checked inputs: Python floats, three each.
        s = self.state
        c = self.settings
        zero, sens = self._zero, self._sens
        for i in range(3):
            axis = s.gyro_axis[i]
            reading = zero[i] - sens[i] / 1000.0 * g[i]
            incr = (s.gyro_offset[i] - reading) * math.pi / (22.5 * s.gyro_sensitivity[i]) * period_scale
            axis.gyro_incr = incr
            # The sign reference is the increment itself; the first
            # accumulator sums the angle turned since the library cleared it.
            axis.gyro_sign_ref = incr
            axis.gyro_accum[0] += incr
        s.acc_x, s.acc_y, s.acc_z = a
        s.acc_raw_z = c["acc_offset_z"] + a[2] * c["acc_scale_z"]
        s.mag_x = m[0]
        s.mag_y = m[1]
        if not self._two_axis_compass:
            s.mag_z = m[2]
        aligning = self.samples < c["align_samples"]
        s.calc_options = c["calc_options"] & ~ORVO_OPT_GYRO if aligning else c["calc_options"]
        self._all_calc(self._state_ref)
        self.samples += 1
        return self.attitude

    @property
    def attitude(self):
        s = self.state
        return Attitude(
            s.orient_roll, s.orient_pitch, s.orient_yaw, s.euler_heading_abs, s.loc_acc_x, s.loc_acc_y, s.loc_acc_z
        )

    @property
    def gyro_bias_dps(self):
        """The gyroscope bias offset learning has found so far, deg/s, x, y, z."""
        s = self.state
        return tuple(
            -1.0 * ((s.gyro_offset[i] - self._zero[i]) / self._sens[i] * 1000.0) for i in range(3)
        )
