#!/usr/bin/env python3
"""Attitude error of an estimate against the optical ground truth of a trial in data/broad.

Usage: truth_error.py [--format replay|quat] TRUTH.csv[.gz] ESTIMATE.csv [ESTIMATE.csv ...]

TRUTH: t,qw,qx,qy,qz,movement (sensor-to-ENU quaternion, nan where lost).
ESTIMATE, --format replay (default): orvo_replay's output (time_s, roll_deg, pitch_deg, yaw_deg,
  ...) of the trial's log replayed with --signs 1,-1,-1 (primary frame, body x forward, y right,
  z down, earth north-east-down).
ESTIMATE, --format quat: t,qw,qx,qy,qz, sensor-to-ENU, in the log's own axes (z up).
Prints per estimate: total, heading and inclination error, RMS in degrees over the samples with
movement 1 (the estimate interpolated to the truth's times). Exit 2 on a usage or file error.
"""
import csv
import gzip
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from project_version import answer_help_and_version, refuse_argument  # noqa: E402

_S = math.sqrt(0.5)
# Half turn about (1,1,0)/sqrt 2: north-east-down to east-north-up.
Q_NED_TO_ENU = (0.0, _S, _S, 0.0)
# Half turn about x: sensor z up to body z down.
Q_X180 = (0.0, 1.0, 0.0, 0.0)


def qmul(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz,
            aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw)


def qconj(q):
    return (q[0], -q[1], -q[2], -q[3])


def qnorm(q):
    n = math.sqrt(sum(c * c for c in q))
    return tuple(c / n for c in q)


def axis_quat(axis, angle):
    h = 0.5 * angle
    s = math.sin(h)
    return (math.cos(h),) + tuple(s * c for c in axis)


def replay_to_enu(roll_deg, pitch_deg, yaw_deg):
    """Primary-frame angles (R = Rz(yaw) Ry(pitch) Rx(roll)) of a log replayed with signs
    1,-1,-1 as the sensor-to-ENU quaternion of the log's own axes."""
    r, p, y = (math.radians(v) for v in (roll_deg, pitch_deg, yaw_deg))
    q = qmul(axis_quat((0, 0, 1), y), qmul(axis_quat((0, 1, 0), p), axis_quat((1, 0, 0), r)))
    return qmul(Q_NED_TO_ENU, qmul(q, Q_X180))


def errors_deg(q_est, q_true):
    """(total, heading, inclination) error in degrees of d = q_est * conj(q_true)."""
    d = qnorm(qmul(q_est, qconj(q_true)))
    w = abs(d[0])
    total = 2.0 * math.acos(min(1.0, w))
    heading = 2.0 * math.atan(abs(d[3] / d[0])) if d[0] != 0.0 else math.pi
    inclination = 2.0 * math.acos(min(1.0, math.sqrt(d[0] * d[0] + d[3] * d[3])))
    return tuple(math.degrees(v) for v in (total, heading, inclination))


def _open(path):
    return gzip.open(path, "rt", newline="") if path.endswith(".gz") else open(path, newline="")


def read_truth(path):
    rows = []
    with _open(path) as f:
        for row in csv.DictReader(f):
            q = tuple(float(row[k]) for k in ("qw", "qx", "qy", "qz"))
            if row["movement"].strip() in ("1", "1.0") and not any(math.isnan(c) for c in q):
                rows.append((float(row["t"]), qnorm(q)))
    return rows


def read_estimate(path, fmt):
    times, quats = [], []
    with _open(path) as f:
        for row in csv.DictReader(f):
            if fmt == "replay":
                times.append(float(row["time_s"]))
                quats.append(replay_to_enu(float(row["roll_deg"]), float(row["pitch_deg"]),
                                           float(row["yaw_deg"])))
            else:
                times.append(float(row["t"]))
                quats.append(qnorm(tuple(float(row[k]) for k in ("qw", "qx", "qy", "qz"))))
    return times, quats


def interpolate(times, quats, t, hint):
    """Normalised linear interpolation of the estimate at time t; hint is the index to search
    from (times rise). Returns (quaternion or None, new hint)."""
    i = hint
    while i + 1 < len(times) and times[i + 1] <= t:
        i += 1
    if not times or t < times[0] or i + 1 >= len(times):
        return (quats[i] if times and abs(t - times[i]) < 1e-9 else None), i
    a, b = quats[i], quats[i + 1]
    if sum(x * y for x, y in zip(a, b)) < 0.0:
        b = tuple(-c for c in b)
    f = (t - times[i]) / (times[i + 1] - times[i])
    return qnorm(tuple(x + f * (y - x) for x, y in zip(a, b))), i


def rms_errors(truth, times, quats):
    """RMS (total, heading, inclination) in degrees and the number of samples compared."""
    sums = [0.0, 0.0, 0.0]
    n = 0
    hint = 0
    for t, q_true in truth:
        q_est, hint = interpolate(times, quats, t, hint)
        if q_est is None:
            continue
        for k, e in enumerate(errors_deg(q_est, q_true)):
            sums[k] += e * e
        n += 1
    if n == 0:
        raise ValueError("the estimate covers none of the truth's motion samples")
    return tuple(math.sqrt(s / n) for s in sums), n


def main(argv):
    fmt = "replay"
    args = list(argv)
    if answer_help_and_version("truth_error.py", __doc__, args):
        return 0
    if args[:1] == ["--format"] and len(args) > 1:
        fmt = args[1]
        args = args[2:]
    for a in args:
        if a.startswith("-"):
            return refuse_argument("truth_error.py", f"unknown option {a}", __doc__)
    if fmt not in ("replay", "quat"):
        return refuse_argument("truth_error.py", f"unknown --format {fmt}", __doc__)
    if len(args) < 2:
        return refuse_argument("truth_error.py", "needs a truth file and an estimate", __doc__)
    try:
        truth = read_truth(args[0])
        for path in args[1:]:
            (total, heading, incl), n = rms_errors(truth, *read_estimate(path, fmt))
            print(f"{path}: total {total:.2f} heading {heading:.2f} inclination {incl:.2f} deg RMS"
                  f" over {n} samples")
    except (OSError, KeyError, ValueError) as e:
        print(f"truth_error: {e}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
