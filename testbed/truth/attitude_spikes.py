#!/usr/bin/env python3
"""Spikes of the replayed attitude on the trials of data/broad, with the truth error.

Usage: attitude_spikes.py --replay ORVO_REPLAY [--work DIR] [--jump DEG] [--log LOG.csv]... [-- ORVO_REPLAY OPTIONS...]

Each trial is replayed with orvo_replay --signs 1,-1,-1 and the options given (default
--defaults real-orvomath). A spike is a run of samples whose attitude turns by more than
--jump degrees (default 30) from the previous sample's; a run ends at the first sample that
does not. Per trial: the spikes, the largest jump, and total / heading / inclination error RMS
against the optical truth (testbed/truth/truth_error.py). A log given with --log LOG.csv is
replayed too (spikes only, no truth).
"""
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
import truth_error  # noqa: E402
from project_version import answer_help_and_version, refuse_argument  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
BROAD = os.path.join(ROOT, "data", "broad")
TRIALS = ["02_undisturbed_slow_rotation_B", "10_undisturbed_slow_translation_A",
          "15_undisturbed_fast_translation_A", "27_disturbed_phone_vibration_B",
          "30_disturbed_stationary_magnet_C"]


def turn_deg(a, b):
    """Angle of the rotation between two unit quaternions, degrees."""
    d = abs(sum(x * y for x, y in zip(a, b)))
    return math.degrees(2.0 * math.acos(min(1.0, d)))


def spikes(quats, jump):
    """(number of spikes, their lengths in samples, largest jump in degrees)."""
    runs, length, largest = [], 0, 0.0
    for a, b in zip(quats, quats[1:]):
        j = turn_deg(a, b)
        largest = max(largest, j)
        if j > jump:
            length += 1
        elif length:
            runs.append(length)
            length = 0
    if length:
        runs.append(length)
    return len(runs), runs, largest


def replay(replay_bin, log, out, options):
    subprocess.run([replay_bin, "--quiet", "--signs", "1,-1,-1", *options, log, out], check=True)
    return truth_error.read_estimate(out, "replay")


def main(argv):
    if answer_help_and_version("attitude_spikes.py", __doc__, argv):
        return 0
    replay_bin, work, jump, logs, options = None, None, 30.0, [], []
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--":
            options += args
            break
        if a in ("--replay", "--work", "--jump", "--log") and args:
            v = args.pop(0)
            if a == "--replay":
                replay_bin = v
            elif a == "--work":
                work = v
            elif a == "--jump":
                try:
                    jump = float(v)
                except ValueError:
                    return refuse_argument("attitude_spikes.py", "--jump takes degrees, got %r" % v, __doc__)
            else:
                logs.append(v)
        else:
            return refuse_argument("attitude_spikes.py", "unknown argument %s (orvo_replay's options go after --)" % a,
                                   __doc__)
    if replay_bin is None:
        return refuse_argument("attitude_spikes.py", "needs --replay ORVO_REPLAY", __doc__)
    options = options or ["--defaults", "real-orvomath"]
    work = work or tempfile.mkdtemp(prefix="attitude_spikes.")
    os.makedirs(work, exist_ok=True)
    print("options: %s; spike: a turn of more than %g deg in one sample" % (" ".join(options), jump))
    print("| trial | spikes | lengths | largest jump | total / heading / inclination RMS |")
    print("|---|---:|---|---:|---|")
    total_spikes = 0
    for trial in TRIALS:
        log = os.path.join(work, trial + ".csv")
        if not os.path.exists(log):
            subprocess.run("gzip -dc '%s' > '%s'" % (os.path.join(BROAD, trial + ".csv.gz"), log), shell=True,
                           check=True)
        times, quats = replay(replay_bin, log, os.path.join(work, trial[:2] + ".out.csv"), options)
        n, runs, largest = spikes(quats, jump)
        total_spikes += n
        truth = truth_error.read_truth(os.path.join(BROAD, trial + "_truth.csv.gz"))
        (t, h, i), _ = truth_error.rms_errors(truth, times, quats)
        print("| %s | %d | %s | %.1f | %.2f / %.2f / %.2f |" % (trial[:2], n, runs[:12], largest, t, h, i))
    for log in logs:
        _, quats = replay(replay_bin, log, os.path.join(work, os.path.basename(log) + ".out.csv"), options)
        n, runs, largest = spikes(quats, jump)
        total_spikes += n
        print("| %s | %d | %s | %.1f | |" % (os.path.basename(log), n, runs[:12], largest))
    print("spikes in all: %d" % total_spikes)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
