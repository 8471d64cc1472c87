"""The ground-truth report behind scripts/truth-report.sh (Markdown on standard output).

Usage: truth_report.py --replay ORVO_REPLAY --work DIR
Each trial of data/broad is replayed with orvo_replay --signs 1,-1,-1 and each setting below,
the npm peers run on the log as logged (testbed/peers/truth_peers.js), and testbed/truth/truth_error.py gives
total / heading / inclination RMS against the optical truth. The shipped recording's targets
come from testbed/peers/recording_targets.js on a replay with the defaults for real sensors.
"""

import concurrent.futures
import gzip
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from project_version import answer_help_and_version, refuse_argument  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BROAD = os.path.join(ROOT, "data", "broad")
RECORDING = os.path.join(ROOT, "data", "sensor_data.csv")
TRIALS = ["02_undisturbed_slow_rotation_B", "10_undisturbed_slow_translation_A",
          "15_undisturbed_fast_translation_A", "27_disturbed_phone_vibration_B",
          "30_disturbed_stationary_magnet_C"]
HEAD_RANGE = ["10", "15", "27"]

# (label, orvo_replay options)
SETTINGS = [
    ("exact defaults (--defaults exact, Orvomath)", ["--defaults", "exact"]),
    ("real defaults: orvoahrs (orvo_replay, orvo_stream, headset)", ["--defaults", "real"]),
    ("orvoahrs at the log's rate (--timing scale)", ["--defaults", "real", "--timing", "scale"]),
    ("orvoahrs, 6-axis (--ahrs-axes 6; heading from the start, not north)", ["--defaults", "real", "--ahrs-axes", "6"]),
    ("orvoahrs, conditioning of real-orvomath", ["--defaults", "real", "--acc-gate", "0.03", "--acc-angle-gate", "5",
                                                 "--acc-time", "2", "--mag-rate-gate", "30"]),
    ("Orvomath, --defaults real-orvomath", ["--defaults", "real-orvomath"]),
    ("real-orvomath, no accelerometer conditioning",
     ["--defaults", "real-orvomath", "--acc-gate", "0", "--acc-angle-gate", "0"]),
    ("real-orvomath, no magnetometer conditioning",
     ["--defaults", "real-orvomath", "--mag-norm-gate", "0", "--mag-dip-gate", "0", "--mag-rate-gate", "0"]),
    ("real-orvomath, gyro_sensitivity 5", ["--defaults", "real-orvomath", "--gyro-sensitivity", "5"]),
    ("real-orvomath, comp_gain 0.05", ["--defaults", "real-orvomath", "--gain", "0.05"]),
    ("exact, options 7, comp_gain 0.01", ["--defaults", "exact", "--options", "7", "--gain", "0.01"]),
]
# (label, truth_peers.js filter)
PEERS = [("Madgwick, beta 0.12 (npm ahrs, 286 Hz)", "madgwick:0.12"),
         ("Madgwick, beta 0.4 (npm ahrs default)", "madgwick:0.4"),
         ("Mahony, kp 0.5, ki 0 (npm ahrs default)", "mahony:0.5,0")]

TARGETS = {"head": 6.0, "all": 10.0, "tilt": 1.0, "bias": 0.03, "heading": 3.0}
# The estimator's own, at 125 Hz and at the log's rate.
AHRS_TARGETS = {"head": 3.6, "all": 3.0}


def errors(truth, estimate, fmt):
    out = subprocess.run([sys.executable, os.path.join(ROOT, "testbed", "truth", "truth_error.py"), "--format", fmt, truth,
                          estimate], capture_output=True, text=True, check=True).stdout
    m = re.search(r"total ([\d.]+) heading ([\d.]+) inclination ([\d.]+)", out)
    return tuple(float(x) for x in m.groups())


def replay_trial(replay, work, trial, index, options):
    log = os.path.join(work, trial + ".csv")
    out = os.path.join(work, "%s.s%d.csv" % (trial[:2], index))
    subprocess.run([replay, "--quiet", "--signs", "1,-1,-1", *options, log, out], check=True)
    result = errors(os.path.join(BROAD, trial + "_truth.csv.gz"), out, "replay")
    os.unlink(out)
    return result


def peer_trial(work, trial, peer):
    prefix = os.path.join(work, trial[:2])
    subprocess.run(["node", os.path.join(ROOT, "testbed", "peers", "truth_peers.js"), os.path.join(work, trial + ".csv"),
                    prefix, peer], check=True)
    out = "%s.%s.csv" % (prefix, re.sub(r"[:,]", "_", peer))
    result = errors(os.path.join(BROAD, trial + "_truth.csv.gz"), out, "quat")
    os.unlink(out)
    return result


def recording_targets(replay, work):
    out = os.path.join(work, "recording.real.csv")
    subprocess.run([replay, "--quiet", "--signs", "1,-1,-1", "--defaults", "real", RECORDING, out], check=True)
    text = subprocess.run(["node", os.path.join(ROOT, "testbed", "peers", "recording_targets.js"), RECORDING, out],
                          capture_output=True, text=True, check=True).stdout
    m = re.search(r"tilt ([\d.]+) deg RMS at rest; bias within ([\d.]+) deg/s of the resting rate; heading at (\d+) "
                  r"undisturbed rests (.*) \(worst ([\d.]+)\) deg", text)
    return {"tilt": float(m.group(1)), "bias": float(m.group(2)), "rests": m.group(4),
            "heading": float(m.group(5))}


def main(argv):
    if answer_help_and_version("truth_report.py", __doc__, argv[1:]):
        return 0
    for a in argv[1::2]:
        if a not in ("--replay", "--work"):
            return refuse_argument("truth_report.py", f"unknown argument {a}", __doc__)
    args = dict(zip(argv[1::2], argv[2::2]))
    if set(args) != {"--replay", "--work"}:
        return refuse_argument("truth_report.py", "needs --replay ORVO_REPLAY and --work DIR", __doc__)
    replay, work = args["--replay"], args["--work"]
    for trial in TRIALS:
        with gzip.open(os.path.join(BROAD, trial + ".csv.gz"), "rb") as f, \
                open(os.path.join(work, trial + ".csv"), "wb") as g:
            shutil.copyfileobj(f, g)
    jobs = os.cpu_count() or 2
    rows = []
    with concurrent.futures.ThreadPoolExecutor(min(8, jobs)) as pool:
        futures = [[pool.submit(replay_trial, replay, work, t, i, opts) for t in TRIALS]
                   for i, (_, opts) in enumerate(SETTINGS)]
        futures += [[pool.submit(peer_trial, work, t, peer) for t in TRIALS] for _, peer in PEERS]
        rec = pool.submit(recording_targets, replay, work)
        labels = [label for label, _ in SETTINGS] + [label for label, _ in PEERS]
        for label, fs in zip(labels, futures):
            rows.append((label, [f.result() for f in fs]))
        targets = rec.result()

    print("Ground truth: the five trials of data/broad (BROAD, CC-BY 4.0; see data/broad/README.md) through")
    print("orvo_replay --signs 1,-1,-1 (resampled to 125 Hz unless --timing scale), the npm peers on the logs as")
    print("logged. Per trial")
    print("total / heading / inclination error, RMS in degrees over the motion phases; then the mean total error")
    print("over the head-range trials 10, 15, 27 and over all five.")
    print()
    print("| estimator | " + " | ".join(t[:2] for t in TRIALS) + " | mean 10, 15, 27 | mean all |")
    print("|---|" + "---:|" * (len(TRIALS) + 2))
    means = {}
    for label, res in rows:
        head = sum(r[0] for t, r in zip(TRIALS, res) if t[:2] in HEAD_RANGE) / len(HEAD_RANGE)
        total = sum(r[0] for r in res) / len(res)
        means[label] = (head, total)
        cells = ["%.2f / %.2f / %.2f" % r for r in res]
        print("| %s | %s | %.2f | %.2f |" % (label, " | ".join(cells), head, total))
    print()
    real = means[SETTINGS[1][0]]

    def verdict(value, limit):
        return "met" if value <= limit else "NOT met"

    print("Targets with the defaults for real sensors:")
    print()
    print("| target | limit | now | |")
    print("|---|---:|---:|---|")
    print("| mean total error, trials 10, 15, 27 (deg) | %.1f | %.1f | %s |" % (
        TARGETS["head"], real[0], verdict(real[0], TARGETS["head"])))
    print("| mean total error, all five trials (deg) | %.1f | %.1f | %s |" % (
        TARGETS["all"], real[1], verdict(real[1], TARGETS["all"])))
    print("| recording: tilt against the accelerometer at rest (deg RMS) | %.1f | %.2f | %s |" % (
        TARGETS["tilt"], targets["tilt"], verdict(targets["tilt"], TARGETS["tilt"])))
    print("| recording: learned bias against the resting rate (deg/s, largest) | %.2f | %.3f | %s |" % (
        TARGETS["bias"], targets["bias"], verdict(targets["bias"], TARGETS["bias"])))
    print("| recording: heading against the compass, each undisturbed rest (deg; %s) | %.1f | %.1f | %s |" % (
        targets["rests"], TARGETS["heading"], targets["heading"], verdict(targets["heading"], TARGETS["heading"])))
    print()
    print("The estimator's own targets (orvoahrs, default parameters):")
    print()
    print("| target | limit | 125 Hz | | log's rate | |")
    print("|---|---:|---:|---|---:|---|")
    at125, atlog = means[SETTINGS[1][0]], means[SETTINGS[2][0]]
    for key, i, text in (("all", 1, "mean total error, all five trials (deg)"),
                         ("head", 0, "mean total error, trials 10, 15, 27 (deg)")):
        print("| %s | %.1f | %.2f | %s | %.2f | %s |" % (text, AHRS_TARGETS[key], at125[i],
                                                        verdict(at125[i], AHRS_TARGETS[key]), atlog[i],
                                                        verdict(atlog[i], AHRS_TARGETS[key])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
