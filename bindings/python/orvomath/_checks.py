"""Checks of the Python values handed to the C library: each TypeError
or ValueError names the argument. Ranges are the C library's checks."""

import collections.abc
import numbers


def _is_number(v):
    return isinstance(v, numbers.Real) and not isinstance(v, bool)


def real(name, value):
    """One real number (no bool, no text) as a float."""
    if not _is_number(value):
        raise TypeError("%s: expected a number, got %r" % (name, value))
    return float(value)


def sequence(name, value, what="numbers"):
    """The items of an ordered sequence of real numbers (a list, a tuple,
    a NumPy array of a numeric dtype, flattened); text, bytes, sets,
    mappings and bool arrays are refused. what: the words for the message."""
    if isinstance(value, (str, bytes, bytearray, memoryview)):
        raise TypeError("%s: expected %s, got text %r" % (name, what, value))
    dtype = getattr(value, "dtype", None)
    if dtype is not None and hasattr(value, "ravel"):
        if dtype.kind not in "iuf":
            raise TypeError("%s: expected %s, got an array of dtype %s" % (name, what, dtype))
        items = value.ravel().tolist()
    elif isinstance(value, collections.abc.Sequence):
        items = list(value)
    else:
        raise TypeError("%s: expected %s, got %s %r" % (name, what, type(value).__name__, value))
    for v in items:
        if not _is_number(v):
            raise TypeError("%s: expected %s, got %r in %r" % (name, what, v, value))
    return [float(v) for v in items]


def numbers_of(name, value):
    """One number, or a sequence of them, as a list of floats."""
    dtype = getattr(value, "dtype", None)
    if getattr(value, "shape", None) == () and dtype is not None and dtype.kind in "iuf":
        value = value.item()  # a NumPy scalar or 0-d array of numbers
    if isinstance(value, (bool, numbers.Number)) or getattr(value, "shape", None) == ():
        return [real(name, value)]
    return sequence(name, value)


def triple(name, value, what="numbers (x, y, z)"):
    """Exactly three numbers."""
    values = sequence(name, value, "three " + what)
    if len(values) != 3:
        raise ValueError("%s: expected three %s, got %d" % (name, what, len(values)))
    return values


def signs(name, value):
    """Three axis signs, each 1 or -1; None stays None."""
    if value is None:
        return None
    values = triple(name, value, "signs, each 1 or -1")
    if any(v not in (1.0, -1.0) for v in values):
        raise ValueError("%s: expected three signs, each 1 or -1, got %r" % (name, value))
    return values


def text(name, value):
    """A str without NUL characters (the C library would cut it there) as bytes."""
    if not isinstance(value, str):
        raise TypeError("%s: expected text, got %r" % (name, value))
    if "\0" in value:
        raise ValueError("%s: contains a NUL character: %r" % (name, value))
    return value.encode("utf-8")
