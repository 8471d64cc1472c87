#!/usr/bin/env python3
"""Ground-truth benchmark of the estimator on the trials in data/broad.

Usage: orvoahrs_truth_report.py [--replay PATH] [--tool PATH] [--data DIR] [--trials 02,10,...]
                       [--rates log,125] [--6axis] [--no-time] [--set NAME=VALUE]...

Replays every trial with build/linux/bin/orvo_replay --defaults real (orvoahrs as
orvo_stream runs it) at each rate (125: resampled, the default timing; log: --timing
scale, one sample per row), scores the angles with testbed/truth/truth_error.py's measures and prints total / heading / inclination
RMS (deg) per trial and the gyroscope bias the estimator holds during the motion
against the trial's bias at rest (RMS deg/s), the mean over all trials and over the
head-range trials 10, 15, 27, then nanoseconds per sample against Orvomath's pipeline (orvoahrs_truth --time,
both through the caller core, default parameters). --set NAME=VALUE passes any
caller setting to orvo_replay as --NAME VALUE (ahrs_tau_mag=12, ahrs_axes=6, ...).
"""
import argparse
import csv
import gzip
import math
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import truth_error  # noqa: E402
from project_version import project_version  # noqa: E402

HEAD_RANGE = ("10", "15", "27")


def trial_files(data_dir):
    out = {}
    for name in sorted(os.listdir(data_dir)):
        if name.endswith(".csv.gz") and not name.endswith("_truth.csv.gz"):
            out[name[:2]] = os.path.join(data_dir, name)
    return out


SIGNS = (1.0, -1.0, -1.0)  # the replay's --signs: a z-up log into body z down


def motion_bias_error(log, truth_path, estimate):
    """RMS (deg/s) of the bias the replay reports over the motion phase (from the truth's
    first to its last movement sample) against the mean gyroscope reading of the rests
    before and after it, in the replay's axes."""
    with gzip.open(truth_path, "rt", newline="") as f:
        moving = [float(r["t"]) for r in csv.DictReader(f) if r["movement"].strip() in ("1", "1.0")]
    t0, t1 = moving[0], moving[-1]
    sums, n = [0.0, 0.0, 0.0], 0
    with gzip.open(log, "rt", newline="") as f:
        for r in csv.DictReader(f):
            t = float(r["t"])
            if t < t0 or t > t1:
                for k, axis in enumerate(("gx", "gy", "gz")):
                    sums[k] += SIGNS[k] * float(r[axis])
                n += 1
    rest = [v / n for v in sums]
    total, count = 0.0, 0
    with open(estimate, newline="") as f:
        for r in csv.DictReader(f):
            if t0 <= float(r["time_s"]) <= t1:
                total += sum((float(r[f"gyro_bias_{a}_dps"]) - rest[k]) ** 2 for k, a in enumerate("xyz"))
                count += 1
    return math.sqrt(total / count)


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--replay", default=os.path.join(ROOT, "build", "linux", "bin", "orvo_replay"))
    ap.add_argument("--tool", default=os.path.join(ROOT, "build", "linux", "testbed", "truth", "orvoahrs_truth"))
    ap.add_argument("--data", default=os.path.join(ROOT, "data", "broad"))
    ap.add_argument("--trials", default="")
    ap.add_argument("--rates", default="log,125")
    ap.add_argument("--6axis", dest="six", action="store_true")
    ap.add_argument("--no-time", action="store_true")
    ap.add_argument("--set", action="append", default=[])
    ap.add_argument("--version", action="version", version=f"orvoahrs_truth_report.py {project_version()}")
    args = ap.parse_args()

    trials = trial_files(args.data)
    if args.trials:
        trials = {k: v for k, v in trials.items() if k in args.trials.split(",")}
    extra = []
    for setting in args.set:
        name, eq, value = setting.partition("=")
        if not eq:
            ap.error("--set takes NAME=VALUE, got " + setting)
        extra += ["--" + name.replace("_", "-"), value]
    if args.six:
        extra += ["--ahrs-axes", "6"]
    with tempfile.TemporaryDirectory() as tmp:
        plain = {}
        for key, log in trials.items():
            plain[key] = os.path.join(tmp, f"{key}.csv")
            with gzip.open(log, "rb") as f, open(plain[key], "wb") as g:
                shutil.copyfileobj(f, g)
        for rate in args.rates.split(","):
            label = "log's rate (286 Hz)" if rate == "log" else f"{rate} Hz"
            print(f"== {label}: total / heading / inclination RMS, deg; bias in motion against rest, RMS deg/s")
            totals = {}
            for key, log in trials.items():
                out = os.path.join(tmp, f"{key}_{rate}.csv")
                timing = ["--timing", "scale"] if rate == "log" else []
                subprocess.run([args.replay, "--quiet", "--defaults", "real", "--signs", "1,-1,-1"] + timing + extra +
                               [plain[key], out], check=True)
                truth = truth_error.read_truth(log.replace(".csv.gz", "_truth.csv.gz"))
                (t, h, i), _ = truth_error.rms_errors(truth, *truth_error.read_estimate(out, "replay"))
                totals[key] = t
                bias = motion_bias_error(log, log.replace(".csv.gz", "_truth.csv.gz"), out)
                print(f"{os.path.basename(log)[:-7]:40s} {t:6.2f} {h:6.2f} {i:6.2f}   {bias:.3f}")
            print(f"mean over {','.join(totals)}: {mean(list(totals.values())):.2f}")
            head = [totals[k] for k in HEAD_RANGE if k in totals]
            if head and len(head) < len(totals):
                print(f"mean over {','.join(k for k in HEAD_RANGE if k in totals)}: {mean(head):.2f}")
    if not args.no_time and trials:
        log = next(iter(trials.values()))
        subprocess.run([args.tool] + (["--6axis"] if args.six else []) + ["--time", log], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
