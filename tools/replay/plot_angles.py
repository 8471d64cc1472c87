"""Helpers for plotting angles in degrees."""


def break_wraps(t, values):
    """The curve with a gap where an angle jumps across +-180 degrees, so that
    no vertical line is drawn there."""
    out_t, out_v = [], []
    for i, (ti, vi) in enumerate(zip(t, values)):
        if i and abs(vi - values[i - 1]) > 180.0:
            out_t.append(ti)
            out_v.append(float("nan"))
        out_t.append(ti)
        out_v.append(vi)
    return out_t, out_v
