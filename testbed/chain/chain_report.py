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
import re
import struct
import sys

ANGLES = ("heading", "pitch", "bank")

POLL = re.compile(r"^kesto PollHeadTrackerRawData \S+ data=\S+ poll=(\d+) t=(\S+)$")
CAMERA = re.compile(r"^sim CameraSetRelative6DOF \S+ delta=\S+ pitch=(\S+) bank=(\S+) heading=(\S+)$")
STATS = re.compile(r"^sim stats camera_updates=(\d+) elapsed_ms=(\d+)")

# A served angle counts for the sign check when it is at least this far from 0.
SIGN_ANGLE_DEG = 5.0
SIGN_MIN_UPDATES = 10


class ReportError(Exception):
    pass


def wrap_deg(a):
    """Into [-180, 180)."""
    return (a + 180.0) % 360.0 - 180.0


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def to_sim_degrees(radians):
    """Nodair's conversion of a single-precision angle to simulator degrees."""
    d = f32(f32(radians) / 3.1415927410125732 * 180.0)
    while d < -180.0:
        d = f32(d + 360.0)
    while d > 180.0:
        d = f32(d - 360.0)
    return d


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


def camera_updates(call_log_lines, polls):
    """Each camera update with the poll before it: (time, camera, truth, served)."""
    updates = []
    last_poll = None
    for number, line in enumerate(call_log_lines, start=1):
        line = line.rstrip("\r\n")
        m = POLL.match(line)
        if m:
            last_poll = int(m.group(1))
            continue
        m = CAMERA.match(line)
        if not m:
            continue
        if last_poll is None:
            raise ReportError(f"call log line {number}: camera update before any poll")
        if last_poll not in polls:
            raise ReportError(f"call log line {number}: poll {last_poll} is not in the headset log")
        row = polls[last_poll]
        pitch, bank, heading = (float(v) for v in m.groups())
        updates.append({
            "poll": last_poll,
            "time": row["time_s"],
            "camera": {"heading": heading, "pitch": pitch, "bank": bank},
            "truth": {"heading": -row["true_yaw_deg"], "pitch": row["true_pitch_deg"], "bank": -row["true_roll_deg"]},
            "served": {"heading": -row["yaw_rad"], "pitch": row["pitch_rad"], "bank": -row["roll_rad"]},
        })
        last_poll = None  # one camera update per poll
    return updates


def summarise(updates):
    """Error per angle (RMS, max of |error|, degrees), update rate, sign agreement."""
    if not updates:
        raise ReportError("no camera updates")
    summary = {"updates": len(updates)}
    for angle in ANGLES:
        errors = [wrap_deg(u["camera"][angle] - u["truth"][angle]) for u in updates]
        summary[angle] = {
            "rms": math.sqrt(sum(e * e for e in errors) / len(errors)),
            "max": max(abs(e) for e in errors),
            "errors": errors,
        }
    first, last = updates[0]["time"], updates[-1]["time"]
    summary["span_s"] = last - first
    summary["rate"] = (len(updates) - 1) / (last - first) if last > first else 0.0
    # Nodair's conversion of the served attitude, with its signs.
    mismatches = 0
    away = {angle: 0 for angle in ANGLES}
    for u in updates:
        for angle in ANGLES:
            expected = to_sim_degrees(u["served"][angle])
            if abs(wrap_deg(u["camera"][angle] - expected)) > 1e-4:
                mismatches += 1
            if abs(expected) >= SIGN_ANGLE_DEG:
                away[angle] += 1
    summary["sign_mismatches"] = mismatches
    summary["sign_away"] = away
    return summary


def parse_limits(text):
    limits = {}
    known = {"min_rate"} | {f"max_rms_{a}" for a in ANGLES} | {f"max_{a}" for a in ANGLES}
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
    for angle in ANGLES:
        for kind in ("rms", "max"):
            name = f"max_rms_{angle}" if kind == "rms" else f"max_{angle}"
            if name in limits and not summary[angle][kind] <= limits[name]:
                failures.append(f"{angle} error {kind} {summary[angle][kind]:.2f} deg, above {limits[name]:g}")
    if summary["sign_mismatches"]:
        failures.append(f"{summary['sign_mismatches']} camera angles differ from the polled attitude "
                        "(heading = -yaw, pitch = pitch, bank = -roll)")
    for angle in ANGLES:
        if summary["sign_away"][angle] < SIGN_MIN_UPDATES:
            failures.append(f"{angle}: only {summary['sign_away'][angle]} updates at least "
                            f"{SIGN_ANGLE_DEG:g} deg from 0, too few to check its sign")
    return failures


def plot(updates, summary, info, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    t = [u["time"] for u in updates]
    fig, axes = plt.subplots(4, 1, figsize=(11, 10), sharex=True)
    names = {"heading": "heading = -yaw", "pitch": "pitch", "bank": "bank = -roll"}
    for ax, angle in zip(axes, ANGLES):
        ax.plot(t, [u["truth"][angle] for u in updates], color="black", lw=1.2, label="true head")
        ax.plot(t, [u["camera"][angle] for u in updates], color="tab:red", lw=0.9, ls="--", label="camera (tracked)")
        s = summary[angle]
        ax.set_ylabel(f"{names[angle]} [deg]")
        ax.set_title(f"{angle}: RMS error {s['rms']:.2f} deg, max {s['max']:.2f} deg", fontsize=9, loc="left")
        ax.grid(True, alpha=0.3)
        ax.legend(loc="best", fontsize=8)
    for angle, color in zip(ANGLES, ("tab:blue", "tab:green", "tab:orange")):
        axes[3].plot(t, summary[angle]["errors"], color=color, lw=0.9, label=angle)
    axes[3].set_ylabel("camera - true [deg]")
    axes[3].set_xlabel("time since the first poll [s]")
    axes[3].grid(True, alpha=0.3)
    axes[3].legend(loc="best", fontsize=8)
    fig.suptitle(f"Chain: motion {info.get('motion', '?')}, seed {info.get('seed', '?')} - simulated head -> "
                 f"Orvomath -> virtual headset -> Nodair.exe (Wine) -> simulator stand-in; "
                 f"{summary['rate']:.1f} camera updates/s", fontsize=9)
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)


def print_report(summary, info, stats):
    print(f"chain run: motion {info.get('motion', '?')}, seed {info.get('seed', '?')}, "
          f"{float(info.get('duration_s', 'nan')):.1f} s of scripted head motion")
    print(f"camera updates: {summary['updates']} over {summary['span_s']:.2f} s = "
          f"{summary['rate']:.1f} per second", end="")
    if stats:
        print(f" (simulator stand-in: {stats[0]} in {stats[1] / 1000:.2f} s since connecting)")
    else:
        print()
    print("camera attitude error against the true head [deg]     RMS      max")
    labels = {"heading": "heading (against -true yaw)", "pitch": "pitch (against true pitch)",
              "bank": "bank (against -true roll)"}
    for angle in ANGLES:
        print(f"  {labels[angle]:<48} {summary[angle]['rms']:7.2f}  {summary[angle]['max']:7.2f}")
    if summary["sign_mismatches"] == 0:
        print("signs: every update is heading = -yaw, pitch = pitch, bank = -roll of the polled attitude")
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
            cameras = sum(1 for line in f if line.startswith("sim CameraSetRelative6DOF"))
    except OSError:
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
    args = parser.parse_args(argv)
    if args.what == "progress":
        print(progress_line(args.headset_log, args.call_log), flush=True)
        return 0
    try:
        limits = parse_limits(args.check) if args.check else None
        info, polls = read_headset_log(args.headset_log)
        with open(args.call_log, errors="replace") as f:
            lines = f.readlines()
        updates = camera_updates(lines, polls)
        summary = summarise(updates)
    except (OSError, ReportError) as e:
        print(f"chain_report: {e}", file=sys.stderr)
        return 1
    stats = None
    for line in lines:
        m = STATS.match(line)
        if m:
            stats = (int(m.group(1)), int(m.group(2)))
    print_report(summary, info, stats)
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
