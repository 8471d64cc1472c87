"""A whole log through the caller library in one call, NumPy arrays in and out."""

import collections
import ctypes
import math

try:
    import numpy
except ImportError:  # Tracker works without NumPy; replay and read_log need it
    numpy = None

from . import _caller, _checks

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
    """value as C-ordered float64 of shape (rows, columns) ((rows,) with
    columns None); TypeError for what is no array of real numbers,
    ValueError for a wrong shape. Finiteness and limits are the caller
    library's checks."""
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
    return numpy.ascontiguousarray(array, dtype=numpy.float64)


def _pointer(array):
    return array.ctypes.data_as(ctypes.POINTER(ctypes.c_double))


def replay(
    time,
    gyro,
    acc,
    mag,
    rate_hz=None,
    max_gap_s=1.0,
    signs=None,
    gyro_signs=None,
    acc_signs=None,
    mag_signs=None,
    filter=None,
    library=None,
    caller_library=None,
    defaults=_caller.DEFAULTS,
    any_mode=False,
    **settings
):
    """Runs a whole log through a new caller, as orvo_replay does (the
    caller library's timing, checks and estimator).

    time: (N,) seconds, strictly rising, or None with rate_hz (row i is then
    taken at i / rate_hz; one of the two, not both); gyro (N, 3) deg/s,
    acc (N, 3) g, mag (N, 3).
    max_gap_s: the longest interval between rows; signs: axis signs for all
    three sensors (e.g. (1, -1, -1) for a log with z up), the per-sensor
    ones over them. filter, library, caller_library, defaults, any_mode and
    the other keywords (settings) as Tracker takes them, timing="resample"
    (onto the 125 Hz grid, the default) or "scale" (one sample per row)
    among them. defaults="real" (the default) gives what orvo_stream, the
    live tracker, would have given; defaults="exact" the Orvomath library
    with the maker's settings (orvo_replay --defaults exact). Returns a
    ReplayResult."""
    _need_numpy("replay")
    lib = _caller.load_caller_library(caller_library)
    lib.math(library)
    g = _readings("gyro", gyro, None, 3)
    n = g.shape[0]
    a = _readings("acc", acc, n, 3)
    m = _readings("mag", mag, n, 3)
    if time is not None and rate_hz is not None:
        raise ValueError("rate_hz: the log's times are given; pass time=None to take row i at i / rate_hz")
    if time is None and rate_hz is None:
        raise ValueError("time: needed unless rate_hz is given")
    rate = 0.0 if rate_hz is None else _checks.real("rate_hz", rate_hz)
    if rate_hz is not None and not rate > 0:
        raise ValueError("rate_hz: expected a rate above 0, got %r" % (rate_hz,))
    max_gap = _checks.real("max_gap_s", max_gap_s)
    t = None if time is None else _readings("time", time, n, None)
    all_signs = _checks.signs("signs", signs) or [1.0, 1.0, 1.0]
    per_sensor = [_checks.signs(name, value) or all_signs
                  for name, value in (("gyro_signs", gyro_signs), ("acc_signs", acc_signs), ("mag_signs", mag_signs))]

    log = _caller.Log()
    lib.log_init(ctypes.byref(log))
    log.rows = n
    log.time_s = _pointer(t) if t is not None else None
    log.gyro_dps, log.acc_g, log.mag = _pointer(g), _pointer(a), _pointer(m)
    log.rate_hz = rate
    log.max_gap_s = max_gap
    log.gyro_signs[:], log.acc_signs[:], log.mag_signs[:] = per_sensor

    if filter is not None:
        settings = dict(settings, filter=filter)
    caller = _caller.new_caller(lib, settings, defaults, any_mode)
    try:
        count = ctypes.c_size_t()
        status = lib.log_samples(caller, ctypes.byref(log), ctypes.byref(count))
        if status != _caller.OK:
            _caller.raise_for(lib, caller, status)
        out = numpy.empty((count.value, _caller.SAMPLE_DOUBLES), dtype=numpy.float64)
        summary = _caller.ReplaySummary()
        status = lib.replay(caller, ctypes.byref(log), out.ctypes.data, count.value, ctypes.byref(summary))
        if status != _caller.OK:
            _caller.raise_for(lib, caller, status)
    finally:
        lib.free(caller)

    def column(k):
        return numpy.ascontiguousarray(out[:, k])

    return ReplayResult(
        time=column(0),
        roll=column(1),
        pitch=column(2),
        yaw=column(3),
        heading_abs=column(4),
        loc_acc=numpy.ascontiguousarray(out[:, 5:8]),
        gyro_bias_dps=numpy.ascontiguousarray(out[:, 8:11]),
        rows=summary.rows,
        restarts=summary.restarts,
    )


def read_log(path, caller_library=None):
    """A sensor log CSV as orvo_replay reads it (time, gyroscope x y z in
    deg/s, accelerometer x y z in g, magnetometer x y z; an optional first
    line naming the columns; blank lines skipped), by the caller library's
    line reader. Returns (time, gyro, acc, mag) as NumPy arrays; ValueError
    names the file and line of a malformed one, or of one that is no UTF-8
    text."""
    _need_numpy("read_log")
    lib = _caller.load_caller_library(caller_library)
    with open(path, "rb") as f:
        data = f.read()
    # Every row ends a line: LF, CR or CR LF.
    capacity = data.count(b"\n") + data.count(b"\r") + 1
    out = numpy.empty((capacity, 10), dtype=numpy.float64)
    rows = ctypes.c_size_t()
    error = ctypes.create_string_buffer(512)
    status = lib.read_log_text(data, len(data), out.ctypes.data, capacity, ctypes.byref(rows), error, len(error))
    if status != _caller.OK:
        message = error.value.decode("utf-8", "replace")
        if status == _caller.NO_MEMORY:
            raise MemoryError(message)
        raise ValueError("%s %s" % (path, message))
    if rows.value == 0:
        raise ValueError("%s: no sensor samples" % path)
    data = out[: rows.value]
    return (numpy.ascontiguousarray(data[:, 0]), numpy.ascontiguousarray(data[:, 1:4]),
            numpy.ascontiguousarray(data[:, 4:7]), numpy.ascontiguousarray(data[:, 7:10]))
