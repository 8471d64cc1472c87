"""Coordinate descent of caller settings on the trials of data/broad, with held-out figures.

Usage: truth_tune.py --replay ORVO_REPLAY --work DIR --tune 02,10,27 [--hold 15,30] [--grid loo|wide]
Starts from the defaults for real sensors and takes each setting in turn over its grid (twice
over), keeping the value with the lowest mean total error (testbed/truth/truth_error.py) of the --tune
trials; prints every step, then the choice and its figures on the --hold trials (by default all
the others). Leave one out: --tune with four trials, --hold with the fifth.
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
TRIALS = {t[:2]: t for t in ["02_undisturbed_slow_rotation_B", "10_undisturbed_slow_translation_A",
                             "15_undisturbed_fast_translation_A", "27_disturbed_phone_vibration_B",
                             "30_disturbed_stationary_magnet_C"]}
GRIDS = {
    # The leave-one-out runs of docs/accuracy.md.
    "loo": {"--gain": ["0.01", "0.02", "0.05", "0.1", "0.2"], "--options": ["7", "15"],
            "--acc-gate": ["0", "0.03", "0.05", "0.1", "0.2"], "--acc-angle-gate": ["0", "2", "5", "10"],
            "--acc-time": ["0.5", "1", "2", "4"], "--mag-rate-gate": ["0", "30", "60", "100"],
            "--mag-norm-gate": ["0", "0.05", "0.1", "0.2"], "--mag-dip-gate": ["0", "5", "10"],
            "--mag-time": ["0", "1"]},
    # The split tuned on 02, 10, 27.
    "wide": {"--gain": ["0.005", "0.01", "0.02", "0.03", "0.05", "0.1"], "--options": ["7", "15"],
             "--gyro-sensitivity": ["5", "50"], "--acc-gate": ["0", "0.03", "0.05", "0.1", "0.2"],
             "--acc-angle-gate": ["0", "2", "5", "10"], "--acc-time": ["0", "0.5", "1", "2", "4"],
             "--mag-rate-gate": ["0", "30", "60", "100"], "--mag-norm-gate": ["0", "0.05", "0.1", "0.2"],
             "--mag-dip-gate": ["0", "3", "5", "10"], "--mag-time": ["0", "1"]},
}
START = {"--gain": "0.02", "--options": "7", "--gyro-sensitivity": "50", "--acc-gate": "0.05",
         "--acc-angle-gate": "5", "--acc-time": "2", "--mag-rate-gate": "60", "--mag-norm-gate": "0",
         "--mag-dip-gate": "0", "--mag-time": "1"}


def total_error(replay, work, trial, options):
    tag = re.sub(r"[^A-Za-z0-9]+", "_", " ".join(options))
    out = os.path.join(work, "%s.%s.csv" % (trial[:2], tag))
    subprocess.run([replay, "--quiet", "--signs", "1,-1,-1", *options, os.path.join(work, trial + ".csv"), out],
                   check=True)
    text = subprocess.run([sys.executable, os.path.join(ROOT, "testbed", "truth", "truth_error.py"),
                           os.path.join(BROAD, trial + "_truth.csv.gz"), out],
                          capture_output=True, text=True, check=True).stdout
    os.unlink(out)
    return float(re.search(r"total ([\d.]+)", text).group(1))


def main(argv):
    if answer_help_and_version("truth_tune.py", __doc__, argv[1:]):
        return 0
    for a in argv[1::2]:
        if a not in ("--replay", "--work", "--tune", "--hold", "--grid"):
            return refuse_argument("truth_tune.py", f"unknown argument {a}", __doc__)
    args = dict(zip(argv[1::2], argv[2::2]))
    if not {"--replay", "--work", "--tune"} <= set(args):
        return refuse_argument("truth_tune.py", "needs --replay, --work and --tune", __doc__)
    tune = [TRIALS[k] for k in args["--tune"].split(",")]
    hold = [TRIALS[k] for k in args["--hold"].split(",")] if "--hold" in args else \
        [t for t in TRIALS.values() if t not in tune]
    grid = GRIDS[args.get("--grid", "loo")]
    replay, work = args["--replay"], args["--work"]
    os.makedirs(work, exist_ok=True)
    for trial in tune + hold:
        with gzip.open(os.path.join(BROAD, trial + ".csv.gz"), "rb") as f, \
                open(os.path.join(work, trial + ".csv"), "wb") as g:
            shutil.copyfileobj(f, g)
    pool = concurrent.futures.ThreadPoolExecutor(min(12, os.cpu_count() or 2))
    cache = {}

    def options_of(c):
        return ["--defaults", "real"] + [w for k, v in c.items() for w in (k, v)]

    def score(c):
        key = tuple(options_of(c))
        if key not in cache:
            futures = [pool.submit(total_error, replay, work, t, list(key)) for t in tune]
            cache[key] = sum(f.result() for f in futures) / len(futures)
        return cache[key]

    current = {k: START[k] for k in grid}
    best = score(current)
    print("start %.2f  %s" % (best, " ".join(options_of(current))), flush=True)
    for _ in range(2):
        changed = False
        for name, values in grid.items():
            candidates = [dict(current, **{name: v}) for v in values]
            with concurrent.futures.ThreadPoolExecutor(3) as inner:
                scores = list(inner.map(score, candidates))
            i = min(range(len(values)), key=lambda j: scores[j])
            if scores[i] < best - 1e-9:
                best, current, changed = scores[i], candidates[i], True
            print("%-18s %s -> %s (%.2f)" % (name, " ".join("%s:%.2f" % vs for vs in zip(values, scores)),
                                             current[name], best), flush=True)
        if not changed:
            break
    chosen = options_of(current)
    print("chosen: %s" % " ".join(chosen))
    print("tuned on %s: mean total %.2f deg" % (",".join(t[:2] for t in tune), best))
    for t in hold:
        print("held out %s: total %.2f deg" % (t[:2], total_error(replay, work, t, chosen)))
    pool.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
