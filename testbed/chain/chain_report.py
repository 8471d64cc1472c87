#!/usr/bin/env python3
"""Report of a chain run: the camera attitude Nodair gave the simulator
stand-in against the simulated head's true attitude.

Usage:
  chain_report.py report HEADSET_LOG CALL_LOG [--plot OUT.png] [--check LIMITS]
  chain_report.py progress HEADSET_LOG CALL_LOG

HEADSET_LOG is the virtual headset's per-poll CSV (poll, time, true attitude
in degrees, served attitude in radians); CALL_LOG the stand-ins' call log.
Each camera update is the one that follows a poll in the call log, so it
carries that poll's time and the head's true attitude at that time. The
camera's heading is compared with -yaw, its pitch with pitch and its bank
with -roll, the differences wrapped into [-180, 180] degrees.

LIMITS is a comma-separated list, e.g.
  min_rate=30,max_rms_heading=5,max_pitch=15
(min_rate: camera updates per second; max_rms_ANGLE, max_ANGLE: degrees,
ANGLE one of heading, pitch, bank). A check also asks that every camera
update is ToSimDegrees of -yaw, pitch and -roll of the poll before it, and
that each angle was well away from zero in some of them.
The plot needs matplotlib (Debian: python3-matplotlib).
"""
import argparse
import csv
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "calllog"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "replay"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import calllog  # noqa: E402
from nodair_camera import f32, to_sim_degrees  # noqa: E402,F401
from plot_angles import break_wraps  # noqa: E402
from project_version import project_version  # noqa: E402

ANGLES = ("heading", "pitch", "bank")
ERRORS = ("total",) + ANGLES

# Past this pitch (degrees) heading and bank are ill-conditioned.
STEEP_PITCH_DEG = 80.0

# A served angle counts for the sign check when it is at least this far from 0.
SIGN_ANGLE_DEG = 5.0
SIGN_MIN_UPDATES = 10


class ReportError(Exception):
    pass


def wrap_deg(a):
    """Into [-180, 180)."""
    return (a + 180.0) % 360.0 - 180.0


def same_value(a, b):
    """Equal, or both NaN."""
    return a == b or (math.isnan(a) and math.isnan(b))


def quaternion(yaw_deg, pitch_deg, roll_deg):
    """Unit quaternion (w, x, y, z) of Rz(yaw) * Ry(pitch) * Rx(roll)."""
    cy, sy = math.cos(math.radians(yaw_deg) / 2), math.sin(math.radians(yaw_deg) / 2)
    cp, sp = math.cos(math.radians(pitch_deg) / 2), math.sin(math.radians(pitch_deg) / 2)
    cr, sr = math.cos(math.radians(roll_deg) / 2), math.sin(math.radians(roll_deg) / 2)
    return (cy * cp * cr + sy * sp * sr,
            cy * cp * sr - sy * sp * cr,
            cy * sp * cr + sy * cp * sr,
            sy * cp * cr - cy * sp * sr)


def rotation_angle_deg(a, b):
    """Angle of the rotation R_a^T * R_b, degrees in [0, 180]; a and b are
    (yaw, pitch, roll) in degrees."""
    qa, qb = quaternion(*a), quaternion(*b)
    w = sum(x * y for x, y in zip(qa, qb))  # scalar part of conj(qa) * qb
    v = (qa[0] * qb[1] - qa[1] * qb[0] - qa[2] * qb[3] + qa[3] * qb[2],
         qa[0] * qb[2] - qa[2] * qb[0] - qa[3] * qb[1] + qa[1] * qb[3],
         qa[0] * qb[3] - qa[3] * qb[0] - qa[1] * qb[2] + qa[2] * qb[1])
    return math.degrees(2.0 * math.atan2(math.sqrt(sum(c * c for c in v)), abs(w)))


def read_headset_log(path):
    """Rows of the per-poll log by poll number, and the header comment's words."""
    info = {}
    rows = {}
    with open(path, newline="") as f:
        lines = [line for line in f]
    body = []
    for line in lines:
        if line.startswith("#"):
            words = line[1:].split()
            info.update(dict(zip(words[0::2], words[1::2])))
        else:
            body.append(line)
    reader = csv.DictReader(body)
    for number, row in enumerate(reader, start=1):
        try:
            rows[int(row["poll"])] = {k: float(v) for k, v in row.items() if k != "poll"}
        except (KeyError, TypeError, ValueError):
            raise ReportError(f"{path}: data row {number} is malformed: {row}")
    return info, rows


def camera_updates(entries, polls):
    """Each camera update with the poll before it: (time, camera, truth, served).
    entries: the call log, parsed."""
    updates = []
    last_poll = None
    for e in entries:
        if e.is_call("kesto", "PollHeadTrackerRawData"):
            last_poll = int(e.field("poll")) if "poll" in e.fields else None
            continue
        if not e.is_call("sim", "CameraSetRelative6DOF"):
            continue
        if last_poll is None:
            raise ReportError(f"call log line {e.number}: camera update before any poll")
        if last_poll not in polls:
            raise ReportError(f"call log line {e.number}: poll {last_poll} is not in the headset log")
        row = polls[last_poll]
        try:
            camera = {angle: float(e.number_field(angle)) for angle in ANGLES}
        except calllog.LogError as error:
            raise ReportError(f"call log {error}")
        updates.append({
            "poll": last_poll,
            "time": row["time_s"],
            "camera": camera,
            "truth": {"heading": -row["true_yaw_deg"], "pitch": row["true_pitch_deg"], "bank": -row["true_roll_deg"]},
            "served": {"heading": -row["yaw_rad"], "pitch": row["pitch_rad"], "bank": -row["roll_rad"]},
        })
        last_poll = None  # one camera update per poll
    return updates


def simulator_stats(entries):
    """(camera updates, milliseconds since connecting) of the stand-in's last stats line, or None."""
    stats = None
    for e in entries:
        if e.is_call("sim", "stats"):
            stats = (int(e.field("camera_updates")), int(e.field("elapsed_ms")))
    return stats


def parse_call_log(lines):
    try:
        return calllog.parse(lines)
    except calllog.LogError as e:
        raise ReportError(f"call log: {e}")


def attitude(angles):
    """(yaw, pitch, roll) in degrees of camera-style angles: yaw = -heading, roll = -bank."""
    return (-angles["heading"], angles["pitch"], -angles["bank"])


def summarise(updates):
    """Total rotation error and error per angle (RMS, max of |error|, degrees),
    the steepest pitch, update rate, agreement with Nodair's conversion."""
    if not updates:
        raise ReportError("no camera updates")
    summary = {"updates": len(updates)}
    total = [rotation_angle_deg(attitude(u["truth"]), attitude(u["camera"])) for u in updates]
    summary["total"] = {"rms": math.sqrt(sum(e * e for e in total) / len(total)), "max": max(total),
                        "errors": total}
    pitches = [abs(u["truth"]["pitch"]) for u in updates]
    steep = [i for i, p in enumerate(pitches) if p > STEEP_PITCH_DEG]
    summary["max_pitch"] = max(pitches)
    summary["steep_updates"] = len(steep)
    for angle in ANGLES:
        errors = [wrap_deg(u["camera"][angle] - u["truth"][angle]) for u in updates]
        summary[angle] = {
            "rms": math.sqrt(sum(e * e for e in errors) / len(errors)),
            "max": max(abs(e) for e in errors),
            "errors": errors,
        }
    # The largest errors while the pitch is past STEEP_PITCH_DEG.
    summary["steep_max"] = {name: max((abs(summary[name]["errors"][i]) for i in steep), default=0.0)
                            for name in ERRORS}
    first, last = updates[0]["time"], updates[-1]["time"]
    summary["span_s"] = last - first
    summary["rate"] = (len(updates) - 1) / (last - first) if last > first else 0.0
    # Nodair's conversion of the served attitude, with its signs.
    mismatches = 0
    away = {angle: 0 for angle in ANGLES}
    for u in updates:
        for angle in ANGLES:
            expected = to_sim_degrees(u["served"][angle])
            if not same_value(u["camera"][angle], expected):
                mismatches += 1
            if abs(expected) >= SIGN_ANGLE_DEG:
                away[angle] += 1
    summary["sign_mismatches"] = mismatches
    summary["sign_away"] = away
    return summary


def parse_limits(text):
    limits = {}
    known = {"min_rate"} | {f"max_rms_{a}" for a in ERRORS} | {f"max_{a}" for a in ERRORS}
    for item in filter(None, (s.strip() for s in text.split(","))):
        name, _, value = item.partition("=")
        if name not in known:
            raise ReportError(f"unknown limit '{name}' (known: {', '.join(sorted(known))})")
        try:
            limits[name] = float(value)
        except ValueError:
            raise ReportError(f"limit {name}: '{value}' is not a number")
    return limits


def check(summary, limits):
    """The failed conditions, as texts; empty when the run passes."""
    failures = []
    if "min_rate" in limits and not summary["rate"] >= limits["min_rate"]:
        failures.append(f"camera updates {summary['rate']:.1f} per second, below {limits['min_rate']:g}")
    for angle in ERRORS:
        for kind in ("rms", "max"):
            name = f"max_rms_{angle}" if kind == "rms" else f"max_{angle}"
            if name in limits and not summary[angle][kind] <= limits[name]:
                failures.append(f"{angle} error {kind} {summary[angle][kind]:.2f} deg, above {limits[name]:g}")
    if summary["sign_mismatches"]:
        failures.append(f"{summary['sign_mismatches']} camera angles differ from Nodair's conversion of the polled "
                        "attitude (heading = -yaw, pitch = pitch, bank = -roll)")
    for angle in ANGLES:
        if summary["sign_away"][angle] < SIGN_MIN_UPDATES:
            failures.append(f"{angle}: only {summary['sign_away'][angle]} updates at least "
                            f"{SIGN_ANGLE_DEG:g} deg from 0, too few to check its sign")
    return failures


def run_title(info):
    """What was run, from the headset log's header."""
    duration = info.get("duration_s")
    duration = f"{float(duration):.1f} s" if duration else "? s"
    return f"motion {info.get('motion', '?')}, seed {info.get('seed', '?')}, {duration} of scripted head motion"


def plot(updates, summary, info, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    t = [u["time"] for u in updates]
    fig, axes = plt.subplots(5, 1, figsize=(11, 12), sharex=True)
    names = {"heading": "heading = -yaw", "pitch": "pitch", "bank": "bank = -roll"}
    for ax, angle in zip(axes, ANGLES):
        ax.plot(*break_wraps(t, [u["truth"][angle] for u in updates]), color="black", lw=1.2, label="true head")
        ax.plot(*break_wraps(t, [u["camera"][angle] for u in updates]), color="tab:red", lw=0.9, ls="--",
                label="camera (tracked)")
        s = summary[angle]
        ax.set_ylabel(f"{names[angle]} [deg]")
        ax.set_title(f"{angle}: RMS error {s['rms']:.2f} deg, max {s['max']:.2f} deg", fontsize=9, loc="left")
        ax.grid(True, alpha=0.3)
        ax.legend(loc="best", fontsize=8)
    for angle, color in zip(ANGLES, ("tab:blue", "tab:green", "tab:orange")):
        axes[3].plot(t, summary[angle]["errors"], color=color, lw=0.9, label=angle)
    axes[3].set_ylabel("camera - true [deg]")
    axes[3].grid(True, alpha=0.3)
    axes[3].legend(loc="best", fontsize=8)
    if summary["steep_updates"]:
        axes[3].set_title(f"pitch past {STEEP_PITCH_DEG:g} deg in {summary['steep_updates']} updates: heading and "
                          "bank are ill-conditioned there, see the total error", fontsize=9, loc="left")
    total = summary["total"]
    axes[4].plot(t, total["errors"], color="tab:purple", lw=0.9)
    axes[4].set_ylabel("total error [deg]")
    axes[4].set_title(f"total rotation error (angle of R_true^T R_tracked): RMS {total['rms']:.2f} deg, "
                      f"max {total['max']:.2f} deg", fontsize=9, loc="left")
    axes[4].set_ylim(bottom=0)
    axes[4].grid(True, alpha=0.3)
    axes[4].set_xlabel("time since the first poll [s]")
    fig.suptitle(f"Chain run: {run_title(info)}; {summary['rate']:.1f} camera updates/s\n"
                 "simulated head -> Orvomath -> virtual headset -> Nodair.exe (Wine) -> simulator stand-in",
                 fontsize=10)
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)


def print_report(summary, info, stats):
    print(f"chain run: {run_title(info)}")
    print("estimator: the exact library with the maker's settings (orvo_replay --defaults exact), "
          "as the maker's headset runs it")
    print(f"camera updates: {summary['updates']} over {summary['span_s']:.2f} s = "
          f"{summary['rate']:.1f} per second", end="")
    if stats:
        print(f" (simulator stand-in: {stats[0]} in {stats[1] / 1000:.2f} s since connecting)")
    else:
        print()
    print("camera attitude error against the true head [deg]     RMS      max")
    labels = {"total": "total rotation (angle of R_true^T R_tracked)", "heading": "heading (against -true yaw)",
              "pitch": "pitch (against true pitch)", "bank": "bank (against -true roll)"}
    for angle in ERRORS:
        print(f"  {labels[angle]:<48} {summary[angle]['rms']:7.2f}  {summary[angle]['max']:7.2f}")
    if summary["steep_updates"]:
        steep = summary["steep_max"]
        print(f"note: the pitch passes {STEEP_PITCH_DEG:g} deg in {summary['steep_updates']} updates (up to "
              f"{summary['max_pitch']:.1f} deg), where heading and bank are ill-conditioned: there their errors "
              f"reach {steep['heading']:.2f} and {steep['bank']:.2f} deg, the total error {steep['total']:.2f} deg")
    if summary["sign_mismatches"] == 0:
        print("signs: every update is Nodair's conversion of heading = -yaw, pitch = pitch, bank = -roll "
              "of the polled attitude")
    else:
        print(f"signs: {summary['sign_mismatches']} camera angles differ from the polled attitude")


def progress_line(headset_log, call_log):
    try:
        info, polls = read_headset_log(headset_log)
    except (OSError, ReportError):
        polls = {}
    if not polls:
        return "  waiting for Nodair's first poll ..."
    try:
        with open(call_log, errors="replace") as f:
            entries = parse_call_log(f)
        cameras = sum(1 for e in entries if e.is_call("sim", "CameraSetRelative6DOF"))
    except (OSError, ReportError):
        cameras = 0
    row = polls[max(polls)]
    deg = 180.0 / math.pi
    return (f"  {row['time_s']:5.1f} s  camera updates {cameras:5d}  head yaw/pitch/roll: true "
            f"{row['true_yaw_deg']:7.1f} {row['true_pitch_deg']:6.1f} {row['true_roll_deg']:6.1f}  tracked "
            f"{row['yaw_rad'] * deg:7.1f} {row['pitch_rad'] * deg:6.1f} {row['roll_rad'] * deg:6.1f}")


def main(argv):
    parser = argparse.ArgumentParser(description="Report of a chain run.")
    parser.add_argument("what", choices=("report", "progress"))
    parser.add_argument("headset_log")
    parser.add_argument("call_log")
    parser.add_argument("--plot", help="write a PNG of true and tracked attitude here")
    parser.add_argument("--check", help="limits the run must meet; exit 1 otherwise")
    parser.add_argument("--version", action="version", version=f"chain_report.py {project_version()}")
    args = parser.parse_args(argv)
    if args.what == "progress":
        print(progress_line(args.headset_log, args.call_log), flush=True)
        return 0
    try:
        limits = parse_limits(args.check) if args.check else None
        info, polls = read_headset_log(args.headset_log)
        with open(args.call_log, errors="replace") as f:
            entries = parse_call_log(f)
        updates = camera_updates(entries, polls)
        summary = summarise(updates)
    except (OSError, ReportError, calllog.LogError) as e:
        print(f"chain_report: {e}", file=sys.stderr)
        return 1
    print_report(summary, info, simulator_stats(entries))
    if args.plot:
        plot(updates, summary, info, args.plot)
        print(f"plot: {args.plot}")
    if limits is not None:
        failures = check(summary, limits)
        for failure in failures:
            print(f"FAIL {failure}")
        if failures:
            return 1
        print("check: the chain run meets every limit")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
