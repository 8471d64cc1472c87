"""A whole log through the library in one call, NumPy arrays in and out."""

import collections
import math
import re

try:
    import numpy
except ImportError:  # Tracker works without NumPy; replay and read_log need it
    numpy = None

from . import _timing
from ._tracker import Tracker, check_filter

# Largest magnitude accepted per sensor, as orvo_replay reads a log.
LIMITS = {"gyro": 10000.0, "acc": 100.0, "mag": 1e6}

RAD_TO_DEG = 180.0 / math.pi

CSV_HEADER = (
    "time_s,roll_deg,pitch_deg,yaw_deg,heading_abs_deg,loc_acc_x_g,loc_acc_y_g,loc_acc_z_g,"
    "gyro_bias_x_dps,gyro_bias_y_dps,gyro_bias_z_dps"
)


class ReplayResult(
    collections.namedtuple("ReplayResult", "time roll pitch yaw heading_abs loc_acc gyro_bias_dps rows restarts")
):
    """One entry per library sample: time (s), roll, pitch, yaw and
    heading_abs (radians), loc_acc (N x 3, g), gyro_bias_dps (N x 3, the bias
    offset learning had found, deg/s); rows read, grid restarts at gaps."""

    def to_csv(self, file):
        """Writes orvo_replay's output, the same bytes, to a path or a text file."""
        if isinstance(file, (str, bytes)) or hasattr(file, "__fspath__"):
            with open(file, "w", encoding="ascii", newline="\n") as f:
                self.to_csv(f)
            return
        file.write(CSV_HEADER + "\n")
        angles = numpy.column_stack((self.roll, self.pitch, self.yaw, self.heading_abs)).tolist()
        loc = self.loc_acc.tolist()
        bias = self.gyro_bias_dps.tolist()
        for t, ang, la, b in zip(self.time.tolist(), angles, loc, bias):
            fields = [_fixed(t, 6)]
            fields += [_fixed(v * RAD_TO_DEG, 4) for v in ang]
            fields += [_fixed(v, 5) for v in la]
            fields += [_fixed(v, 4) for v in b]
            file.write(",".join(fields) + "\n")


def _need_numpy(what):
    if numpy is None:
        raise ImportError("orvomath.%s needs NumPy (Debian: python3-numpy; pip: numpy)" % what)


def _fixed(v, decimals):
    # No "-0.000" for a value that rounds to zero.
    text = "%.*f" % (decimals, v)
    if text[0] == "-" and text[1:].strip("0.") == "":
        return text[1:]
    return text


def _readings(name, value, rows, columns):
    """value as float64 of shape (rows, columns) ((rows,) with columns None);
    TypeError for what is no array of real numbers, ValueError for a wrong
    shape or a value that is not finite."""
    try:
        array = numpy.asarray(value)
    except (TypeError, ValueError) as e:
        raise TypeError("%s: not an array of numbers (%s)" % (name, e)) from None
    if array.dtype.kind not in "iuf":
        raise TypeError("%s: expected real numbers, got an array of dtype %s" % (name, array.dtype))
    shape = (rows,) if columns is None else (rows, columns)
    want = "(N,)" if columns is None else "(N, %d)" % columns
    if array.ndim != len(shape) or (columns is not None and array.shape[1] != columns):
        raise ValueError("%s: expected shape %s, got %s" % (name, want, array.shape))
    if rows is not None and array.shape[0] != rows:
        raise ValueError("%s: %d rows, the other arrays have %d" % (name, array.shape[0], rows))
    array = array.astype(numpy.float64, copy=False)
    bad = ~numpy.isfinite(array)
    if bad.any():
        at = tuple(int(i) for i in numpy.argwhere(bad)[0])
        where = "row %d" % at[0] if columns is None else "row %d, %s" % (at[0], "xyz"[at[1]] if columns == 3 else at[1])
        raise ValueError("%s %s is %r: every reading must be finite" % (name, where, array[at]))
    return array


def _signs(name, value):
    if value is None:
        return None
    signs = tuple(value)
    if len(signs) != 3 or any(s not in (1, -1) for s in signs):
        raise ValueError("%s: expected three signs, each 1 or -1, got %r" % (name, value))
    return [float(s) for s in signs]


def replay(
    time,
    gyro,
    acc,
    mag,
    rate_hz=None,
    timing="resample",
    max_gap_s=1.0,
    signs=None,
    gyro_signs=None,
    acc_signs=None,
    mag_signs=None,
    filter="orvomath",
    library=None,
    **settings
):
    """Runs a whole log through a new Tracker, as orvo_replay does.

    time: (N,) seconds, strictly rising (or None with rate_hz: row i is then
    taken at i / rate_hz); gyro (N, 3) deg/s, acc (N, 3) g, mag (N, 3).
    timing "resample" (onto the 125 Hz grid) or "scale" (one sample per
    row); max_gap_s: the longest interval between rows; signs: axis signs
    for all three sensors (e.g. (1, -1, -1) for a log with z up), the
    per-sensor ones over them. Other keywords are Tracker settings.
    Returns a ReplayResult."""
    _need_numpy("replay")
    check_filter(filter)
    if timing not in _timing.TIMINGS:
        raise ValueError("timing: expected 'resample' or 'scale', got %r" % (timing,))
    if rate_hz is not None:
        rate_hz = float(rate_hz)
        if not 1.0 <= rate_hz <= 10000.0:
            raise ValueError("rate_hz: %r is outside 1 to 10000" % rate_hz)
    max_gap_s = float(max_gap_s)
    if not 0.0 < max_gap_s <= 86400.0:
        raise ValueError("max_gap_s: %r is outside above 0 to 86400" % max_gap_s)
    g = _readings("gyro", gyro, None, 3)
    n = g.shape[0]
    if n == 0:
        raise ValueError("gyro: no rows")
    a = _readings("acc", acc, n, 3)
    m = _readings("mag", mag, n, 3)
    if time is None:
        if rate_hz is None:
            raise ValueError("time: needed unless rate_hz is given")
        t = [0.0] * n
    else:
        t = _readings("time", time, n, None).tolist()
    for name, array in (("gyro", g), ("acc", a), ("mag", m)):
        over = numpy.abs(array) > LIMITS[name]
        if over.any():
            row, col = (int(i) for i in numpy.argwhere(over)[0])
            raise ValueError("%s row %d, %s is %r, beyond +-%g" % (name, row, "xyz"[col], array[row, col], LIMITS[name]))
    all_signs = _signs("signs", signs) or [1.0, 1.0, 1.0]
    sign = {
        "gyro": _signs("gyro_signs", gyro_signs) or all_signs,
        "acc": _signs("acc_signs", acc_signs) or all_signs,
        "mag": _signs("mag_signs", mag_signs) or all_signs,
    }

    tracker = Tracker(filter=filter, library=library, **settings)
    out_t, out_att, out_bias = [], [], []

    def sink(tk, gk, ak, mk, period_scale):
        att = tracker._step(gk, ak, mk, period_scale)
        if not all(math.isfinite(v) for v in att):
            raise ValueError("row %d: the library gave a non-finite orientation" % feed.rows)
        out_t.append(tk)
        out_att.append(att)
        out_bias.append(tracker.gyro_bias_dps)

    feed = _timing.LogTiming(sink, timing, rate_hz, max_gap_s)

    def signed(rows, s):
        return [[r[0] * s[0], r[1] * s[1], r[2] * s[2]] for r in rows]

    for ti, gi, ai, mi in zip(
        t, signed(g.tolist(), sign["gyro"]), signed(a.tolist(), sign["acc"]), signed(m.tolist(), sign["mag"])
    ):
        feed.push(ti, gi, ai, mi)

    att = numpy.array(out_att, dtype=numpy.float64).reshape(-1, 7)
    return ReplayResult(
        time=numpy.array(out_t, dtype=numpy.float64),
        roll=att[:, 0],
        pitch=att[:, 1],
        yaw=att[:, 2],
        heading_abs=att[:, 3],
        loc_acc=att[:, 4:7],
        gyro_bias_dps=numpy.array(out_bias, dtype=numpy.float64).reshape(-1, 3),
        rows=feed.rows,
        restarts=feed.restarts,
    )


_NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\Z")


def read_log(path):
    """A sensor log CSV as orvo_replay reads it (time, gyroscope x y z in
    deg/s, accelerometer x y z in g, magnetometer x y z; an optional first
    line naming the columns; blank lines skipped). Returns (time, gyro, acc,
    mag) as NumPy arrays; ValueError names the line of a malformed one."""
    _need_numpy("read_log")
    rows = []
    seen_content = False
    with open(path, "r", encoding="utf-8-sig", newline="") as f:
        for number, line in enumerate(f, 1):
            text = line.rstrip("\r\n")
            if not text.strip(" \t\r"):
                continue
            fields = [field.strip(" \t") for field in text.split(",")]
            first, seen_content = not seen_content, True
            if first and not any(_NUMBER.match(x) for x in fields):
                continue  # the header
            if len(fields) != 10:
                raise ValueError("%s line %d: expected 10 fields, got %d" % (path, number, len(fields)))
            for field in fields:
                if not _NUMBER.match(field):
                    raise ValueError("%s line %d: %r is not a number" % (path, number, field))
            rows.append([float(x) for x in fields])
    if not rows:
        raise ValueError("%s: no sensor samples" % path)
    data = numpy.array(rows, dtype=numpy.float64)
    return data[:, 0], data[:, 1:4], data[:, 4:7], data[:, 7:10]
