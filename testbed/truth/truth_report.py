"""The ground-truth report behind scripts/truth-report.sh (Markdown on standard output).

Usage: truth_report.py --replay ORVO_REPLAY --work DIR
Each trial of data/broad is replayed with orvo_replay --signs 1,-1,-1 and each setting below,
the npm peers run on the log as logged (testbed/peers/truth_peers.js), and testbed/truth/truth_error.py gives
total / heading / inclination RMS against the optical truth. The shipped recording's targets
come from testbed/peers/recording_targets.js on a replay with the defaults for real sensors.
The main table has a column per kind of motion and a row per estimator choice, the peers and the
reference estimator's published figures, quoted from data/broad/README.md.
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
# (trial, the kind of motion it is)
TRIALS = [("02_undisturbed_slow_rotation_B", "slow rotation"),
          ("10_undisturbed_slow_translation_A", "slow translation"),
          ("15_undisturbed_fast_translation_A", "fast translation"),
          ("27_disturbed_phone_vibration_B", "vibration"),
          ("30_disturbed_stationary_magnet_C", "stationary magnet")]
HEAD_RANGE = ["10", "15", "27"]

# The estimator choices a user has: (key, label, orvo_replay options).
CHOICES = [
    ("exact", "Orvomath, exact (--filter orvomath --defaults exact)", ["--defaults", "exact", "--filter", "orvomath"]),
    ("real-orvomath", "Orvomath for real sensors (--filter orvomath --defaults real-orvomath)",
     ["--defaults", "real-orvomath", "--filter", "orvomath"]),
    ("real", "orvoahrs, 9-axis (--filter orvoahrs; the default, --defaults real)",
     ["--defaults", "real", "--filter", "orvoahrs", "--ahrs-axes", "9"]),
    ("real-6", "orvoahrs, 6-axis (--filter orvoahrs --ahrs-axes 6; heading from the start, not north)",
     ["--defaults", "real", "--filter", "orvoahrs", "--ahrs-axes", "6"]),
]
# Variations on those choices: (key, label, orvo_replay options).
VARIANTS = [
    ("real-scale", "orvoahrs at the log's rate (--timing scale)", ["--defaults", "real", "--timing", "scale"]),
    ("real-gated", "orvoahrs, conditioning of real-orvomath",
     ["--defaults", "real", "--acc-gate", "0.03", "--acc-angle-gate", "5", "--acc-time", "2", "--mag-rate-gate", "30"]),
    ("no-acc", "real-orvomath, no accelerometer conditioning",
     ["--defaults", "real-orvomath", "--acc-gate", "0", "--acc-angle-gate", "0"]),
    ("no-mag", "real-orvomath, no magnetometer conditioning",
     ["--defaults", "real-orvomath", "--mag-norm-gate", "0", "--mag-dip-gate", "0", "--mag-rate-gate", "0"]),
    ("sens-5", "real-orvomath, gyro_sensitivity 5", ["--defaults", "real-orvomath", "--gyro-sensitivity", "5"]),
    ("gain-0.05", "real-orvomath, comp_gain 0.05", ["--defaults", "real-orvomath", "--gain", "0.05"]),
    ("exact-7", "exact, options 7, comp_gain 0.01", ["--defaults", "exact", "--options", "7", "--gain", "0.01"]),
]
# The npm peers for comparison: (label, truth_peers.js filter).
PEERS = [("Madgwick, beta 0.12 (npm ahrs, 286 Hz)", "madgwick:0.12"),
         ("Madgwick, beta 0.4 (npm ahrs default)", "madgwick:0.4"),
         ("Mahony, kp 0.5, ki 0 (npm ahrs default)", "mahony:0.5,0")]
# The row of data/broad/README.md's reference figures quoted as the reference.
REFERENCE_MARK = "published estimator"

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


def reference_figures(readme):
    """The label and per-trial (total, heading, inclination) figures of the reference row of a README's
    "Reference figures" table, by the table's own trial columns, in the order of TRIALS."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    section = text.split("## Reference figures", 1)
    if len(section) < 2:
        raise ValueError(f"{readme}: no reference figures")
    section = section[1].split("\n## ", 1)[0]
    lines = [line.strip() for line in section.splitlines() if line.strip().startswith("|")]
    cells = [[c.strip() for c in line.strip("|").split("|")] for line in lines]
    columns = cells[0][1:]
    for row in cells[2:]:
        if REFERENCE_MARK in row[0]:
            figures = dict(zip(columns, row[1:]))
            try:
                quoted = [tuple(float(x) for x in figures[t[:2]].split("/")) for t, _ in TRIALS]
            except (KeyError, ValueError) as e:
                raise ValueError(f"{readme}: reference row {row[0]!r} unreadable ({e})") from e
            if any(len(q) != 3 for q in quoted):
                raise ValueError(f"{readme}: reference row {row[0]!r} needs total/heading/inclination per trial")
            return row[0], quoted
    raise ValueError(f"{readme}: no row with {REFERENCE_MARK!r} in its reference figures")


def means(figures):
    """The mean total error over the head-range trials and over all five."""
    head = sum(r[0] for (t, _), r in zip(TRIALS, figures) if t[:2] in HEAD_RANGE) / len(HEAD_RANGE)
    return head, sum(r[0] for r in figures) / len(figures)


def motion_table(rows):
    """A Markdown table, one column per kind of motion, of (label, per-trial figures) rows."""
    lines = ["| estimator | " + " | ".join("%s (%s)" % (kind, t[:2]) for t, kind in TRIALS) +
             " | mean 10, 15, 27 | mean all |",
             "|---|" + "---:|" * (len(TRIALS) + 2)]
    for label, figures in rows:
        cells = ["%.2f / %.2f / %.2f" % r for r in figures]
        lines.append("| %s | %s | %.2f | %.2f |" % ((label, " | ".join(cells)) + means(figures)))
    return "\n".join(lines)


def against_reference(figures, reference):
    """Per kind of motion, whether the total error of figures is below ("ahead") or above ("behind")
    the reference's at the two decimals shown: {"ahead": [...], "level": [...], "behind": [...]}."""
    out = {"ahead": [], "level": [], "behind": []}
    for (t, kind), mine, ref in zip(TRIALS, figures, reference):
        a, b = round(mine[0], 2), round(ref[0], 2)
        out["ahead" if a < b else "behind" if a > b else "level"].append("%s (%s)" % (kind, t[:2]))
    return out


def verdict(value, limit):
    return "met" if value <= limit else "NOT met"


def print_report(choices, peers, reference, variants, measured, targets):
    """choices, peers, variants: (label, figures) rows; reference: the quoted (label, figures);
    measured: figures by setting key; targets: the recording's, from recording_targets."""
    print("Ground truth: the five trials of data/broad (BROAD, CC-BY 4.0; see data/broad/README.md), one per")
    print("kind of motion, through orvo_replay --signs 1,-1,-1 (resampled to 125 Hz unless --timing scale), the")
    print("npm peers on the logs as logged. Per trial total / heading / inclination error, RMS in degrees over the")
    print("motion phases; then the mean total error over the head-range trials 10, 15, 27 and over all five.")
    print()
    print("Every estimator choice, beside the npm peers; the last row quotes the figures published for the")
    print("reference estimator (data/broad/README.md, at the logs' 286 Hz): quoted, not computed here; its means")
    print("are those of the quoted figures.")
    print()
    print(motion_table(choices + peers + [(reference[0] + ": published, quoted", reference[1])]))
    print()
    side = against_reference(measured["real"], reference[1])
    print("Total error of orvoahrs (9-axis) against the reference: " +
          "; ".join("%s on %s" % (k, ", ".join(v)) for k, v in side.items() if v) + ".")
    print()
    print("Variations on those settings:")
    print()
    print(motion_table(variants))
    print()
    real = means(measured["real"])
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
    at125, atlog = real, means(measured["real-scale"])
    for key, i, text in (("all", 1, "mean total error, all five trials (deg)"),
                         ("head", 0, "mean total error, trials 10, 15, 27 (deg)")):
        print("| %s | %.1f | %.2f | %s | %.2f | %s |" % (text, AHRS_TARGETS[key], at125[i],
                                                        verdict(at125[i], AHRS_TARGETS[key]), atlog[i],
                                                        verdict(atlog[i], AHRS_TARGETS[key])))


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
    reference = reference_figures(os.path.join(BROAD, "README.md"))
    for trial, _ in TRIALS:
        with gzip.open(os.path.join(BROAD, trial + ".csv.gz"), "rb") as f, \
                open(os.path.join(work, trial + ".csv"), "wb") as g:
            shutil.copyfileobj(f, g)
    settings = CHOICES + VARIANTS
    with concurrent.futures.ThreadPoolExecutor(min(8, os.cpu_count() or 2)) as pool:
        replays = {key: [pool.submit(replay_trial, replay, work, t, i, opts) for t, _ in TRIALS]
                   for i, (key, _, opts) in enumerate(settings)}
        peer_runs = [[pool.submit(peer_trial, work, t, peer) for t, _ in TRIALS] for _, peer in PEERS]
        rec = pool.submit(recording_targets, replay, work)
        measured = {key: [f.result() for f in fs] for key, fs in replays.items()}
        peers = [(label, [f.result() for f in fs]) for (label, _), fs in zip(PEERS, peer_runs)]
        targets = rec.result()
    print_report([(label, measured[key]) for key, label, _ in CHOICES], peers, reference,
                 [(label, measured[key]) for key, label, _ in VARIANTS], measured, targets)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
