"""Nodair's camera conversion (nodair/sim_degrees.cpp), for the checks that
predict the camera values it sends."""
import math
import struct


def f32(x):
    """x rounded to single precision, as a C cast: beyond its range, infinite."""
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


# pi rounded to single precision, so that +-pi maps to exactly +-180.
PI_SINGLE = 3.1415927410125732


def _reduce_huge(d):
    """Where d +- 360 rounds back to d: fmod in double precision, NaN for infinities."""
    if math.isinf(d):
        return math.nan
    r = math.fmod(d, 360.0)
    if r > 180.0:
        r -= 360.0
    elif r < -180.0:
        r += 360.0
    return f32(r)


def to_sim_degrees(radians):
    """Nodair's ToSimDegrees (nodair/sim_degrees.cpp): single-precision radians
    to degrees in [-180, 180], steps of 360 in single precision, huge values
    reduced at once. (A float sum of d and 360 is exact in double wherever it
    can round differently, so rounding the double sum gives the float sum.)"""
    d = f32(f32(radians) / PI_SINGLE * 180.0)
    while d < -180.0:
        step = f32(d + 360.0)
        if step == d:
            return _reduce_huge(d)
        d = step
    while d > 180.0:
        step = f32(d - 360.0)
        if step == d:
            return _reduce_huge(d)
        d = step
    return d
