"""The driver's settings by name: defaults, ranges, checks."""

import math
import numbers

MODES = (222, 223, 511, 1023)
OPTION_BITS = 1 | 2 | 4 | 8

# name: (default, help). Three-axis settings take one number or three.
DEFAULTS = {
    "mode_code": (1023, "sensor configuration: 222, 223, 511 or 1023"),
    "calc_options": (15, "option bits 0 to 15: 1 magnetic heading, 2 gravity tilt, 4 gyroscope, 8 dead band"),
    "comp_gain": (0.05, "gain of the corrections, 0 to 1"),
    "rate_tolerance_deg": (0.5, "degrees per sample, 0 to 10 (modes 222, 223)"),
    "mag_inclination_deg": (64.0, "magnetic dip, -89 to 89 degrees (modes 222, 223)"),
    "mag_heading_offset": (0.0, "radians subtracted from the magnetic heading"),
    "mag_z_sign_limit": (-1.0, "radians; sign of the formed mag_z (modes 222, 223)"),
    "gyro_deadband": ((0.0, 0.0, 0.0), "dead band, 0 to 100 units of 0.008 deg per sample"),
    "gyro_sensitivity": ((5.0, 5.0, 5.0), "thousandths of an offset unit per deg/s, above 0 up to 1000"),
    "gyro_offset": ((2.0, 2.0, 2.0), "starting zero-rate level, offset units, 0 to 4"),
    "acc_offset_z": (512.0, "accelerometer z zero level, raw units"),
    "acc_scale_z": (256.0, "accelerometer z raw units per g, above 0"),
    "align_samples": (10, "first samples with the gyroscope off, 0 to 11"),
    "any_mode": (False, "allow a mode_code outside the four"),
}
_THREE = ("gyro_deadband", "gyro_sensitivity", "gyro_offset")


def _number(name, value):
    # numbers.Real takes NumPy's scalars too.
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError("%s: expected a number, got %r" % (name, value))
    value = float(value)
    if not math.isfinite(value):
        raise ValueError("%s: expected a finite number, got %r" % (name, value))
    return value


def _within(name, value, low, high, low_open=False):
    if value > high or value < low or (low_open and value == low):
        raise ValueError("%s: %r is outside %s%r to %r" % (name, value, "above " if low_open else "", low, high))
    return value


def _whole(name, value, low, high):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError("%s: expected a whole number, got %r" % (name, value))
    value = int(value)
    if not low <= value <= high:
        raise ValueError("%s: %r is outside %d to %d" % (name, value, low, high))
    return value


def resolve(settings):
    """Defaults overlaid with settings, checked; unknown names are refused."""
    unknown = sorted(set(settings) - set(DEFAULTS))
    if unknown:
        raise TypeError("unknown setting %s; the settings are: %s" % (", ".join(unknown), ", ".join(DEFAULTS)))
    out = {name: default for name, (default, _) in DEFAULTS.items()}
    out.update(settings)
    out["any_mode"] = bool(out["any_mode"])
    out["mode_code"] = _whole("mode_code", out["mode_code"], -(2**31), 2**31 - 1)
    if not out["any_mode"] and out["mode_code"] not in MODES:
        raise ValueError("mode_code: %d is not one of 222, 223, 511, 1023 (any_mode=True allows it)" % out["mode_code"])
    out["calc_options"] = _whole("calc_options", out["calc_options"], 0, OPTION_BITS)
    out["align_samples"] = _whole("align_samples", out["align_samples"], 0, 11)
    out["comp_gain"] = _within("comp_gain", _number("comp_gain", out["comp_gain"]), 0.0, 1.0)
    out["rate_tolerance_deg"] = _within(
        "rate_tolerance_deg", _number("rate_tolerance_deg", out["rate_tolerance_deg"]), 0.0, 10.0
    )
    out["mag_inclination_deg"] = _within(
        "mag_inclination_deg", _number("mag_inclination_deg", out["mag_inclination_deg"]), -89.0, 89.0
    )
    for name in ("mag_heading_offset", "mag_z_sign_limit", "acc_offset_z"):
        out[name] = _number(name, out[name])
    out["acc_scale_z"] = _within("acc_scale_z", _number("acc_scale_z", out["acc_scale_z"]), 0.0, math.inf, True)
    ranges = {"gyro_deadband": (0.0, 100.0, False), "gyro_sensitivity": (0.0, 1000.0, True), "gyro_offset": (0.0, 4.0, False)}
    for name in _THREE:
        value = out[name]
        if isinstance(value, numbers.Real) and not isinstance(value, bool):
            value = (value, value, value)
        try:
            value = tuple(value)
        except TypeError:
            raise TypeError("%s: expected one number or three, got %r" % (name, value)) from None
        if len(value) != 3:
            raise ValueError("%s: expected one number or three, got %d" % (name, len(value)))
        low, high, low_open = ranges[name]
        out[name] = tuple(_within(name, _number(name, v), low, high, low_open) for v in value)
    return out
