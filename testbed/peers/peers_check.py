#!/usr/bin/env python3
"""The peer filters on runs exported by rig_export: node and the npm package
must be there (scripts/install-deps.sh installs them), the axes must be
converted right (a still head, level and tilted-and-turned, tracked to a
fraction of a degree; yaw turns followed), the script's error figures must
agree with the rig's own, and bad input must fail.

Usage: peers_check.py --export RIG_EXPORT --peers testbed/peers --work SCRATCH_DIR
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

FILTERS = ("madgwick", "mahony")
AXES = ("heading", "pitch", "bank", "total")
# rig_export prints Orvomath's RMS error per angle with three decimals.
RIG_ERRORS = re.compile(r"yaw ([0-9.]+) pitch ([0-9.]+) roll ([0-9.]+)")
RIG_TOLERANCE_DEG = 6e-4

# name, samples, RMS bound, max bound (degrees), rig_export arguments.
# 3 s still at 125 samples per second, both ends: 376 samples; level yaw
# turns up to 180 degrees (20 s): 2501.
RUNS = [
    ("level", 376, 0.5, 1.0, ["--hold", "0,0,0", "--duration", "3"]),
    ("tilted", 376, 0.5, 1.0, ["--hold", "120,30,-20", "--duration", "3"]),
    ("turned", 376, 0.5, 1.0, ["--hold", "-100,-45,35", "--duration", "3"]),
    ("turns", 2501, 1.0, 2.0, ["--motion", "turns"]),
]


class CheckError(Exception):
    pass


def run(command):
    return subprocess.run(command, capture_output=True, text=True)


def check_figures(name, report, expected_samples, rms_bound, max_bound, rig_output):
    """The failed conditions of one run's peers report, as texts."""
    failures = []
    if report.get("samples") != expected_samples:
        failures.append(f"{name}: {report.get('samples')} samples, expected {expected_samples}")
    for filt in FILTERS:
        for axis in AXES:
            e = report[filt][axis]
            if not (e["rms"] <= rms_bound and e["max"] <= max_bound):
                failures.append(f"{name}: {filt} {axis} error RMS {e['rms']}, max {e['max']} degrees: "
                                "axes converted wrong?")
    m = RIG_ERRORS.search(rig_output)
    if not m:
        failures.append(f"{name}: rig_export printed no error line: {rig_output}")
        return failures
    # Orvomath's error as the script computes it from the CSV, against the rig's own figures.
    for angle, rig in zip(("heading", "pitch", "bank"), map(float, m.groups())):
        script = report["orvomath"][angle]["rms"]
        if not abs(script - rig) <= RIG_TOLERANCE_DEG:
            failures.append(f"{name}: Orvomath's {angle} RMS {script} from the CSV, {rig} from the rig")
    return failures


def check_run(node, export, peers, work, name, expected_samples, rms_bound, max_bound, arguments):
    csv_path = os.path.join(work, f"{name}.csv")
    exported = run([export] + arguments + ["--seed", "11", "--out", csv_path])
    if exported.returncode != 0:
        raise CheckError(f"rig_export {' '.join(arguments)}: exit {exported.returncode}: {exported.stderr}")
    # The true rates: only the accelerometer, the field and the conversion matter.
    peered = run([node, os.path.join(peers, "run_peers.js"), "--json", "--gyro", "true", csv_path])
    if peered.returncode != 0:
        raise CheckError(f"run_peers on {name}: exit {peered.returncode}: {peered.stderr}")
    try:
        report = json.loads(peered.stdout)
    except ValueError as e:
        raise CheckError(f"run_peers on {name}: not JSON ({e}): {peered.stdout[:200]}")
    failures = check_figures(name, report, expected_samples, rms_bound, max_bound, exported.stdout)
    total = {f: report[f]["total"] for f in FILTERS}
    print(f"{name:7s} {report['samples']:5d} samples; total error RMS / max: "
          + ", ".join(f"{f} {total[f]['rms']:.3f} / {total[f]['max']:.3f}" for f in FILTERS)
          + f" deg (bounds {rms_bound:g} / {max_bound:g})")
    return failures


def json_report(node, peers, csv_path):
    peered = run([node, os.path.join(peers, "run_peers.js"), "--json", csv_path])
    if peered.returncode != 0:
        raise CheckError(f"run_peers --json {csv_path}: exit {peered.returncode}: {peered.stderr}")
    return json.loads(peered.stdout)


def check_estimator_rows(node, export, peers, work):
    """Two estimators' runs of one motion in one table: each estimator's row carries its own file's
    figures, the peers' rows those of the first estimator's file, and --no-peers leaves the peers out."""
    files = {}
    for estimator, extra in (("Orvomath", []), ("orvoahrs", ["--filter", "orvoahrs"])):
        files[estimator] = os.path.join(work, f"both_{estimator}.csv")
        exported = run([export, "--motion", "lookup", "--seed", "12", *extra,
                        "--out", files[estimator]])
        if exported.returncode != 0:
            raise CheckError(f"rig_export {' '.join(extra)}: exit {exported.returncode}: {exported.stderr}")
    alone = {e: json_report(node, peers, f) for e, f in files.items()}
    if alone["Orvomath"]["orvomath"]["total"] == alone["orvoahrs"]["orvomath"]["total"]:
        raise CheckError("rig_export --filter orvoahrs wrote the same attitude as Orvomath's")
    table = run([node, os.path.join(peers, "run_peers.js"), "--markdown", "--motion", "m", files["Orvomath"],
                 "--estimator", "orvoahrs", "--motion", "m", files["orvoahrs"]])
    totals = run([node, os.path.join(peers, "run_peers.js"), "--totals", "--no-header", "--no-peers",
                  "--estimator", "A", files["Orvomath"], "--estimator", "B", files["orvoahrs"]])
    for name, result in (("--markdown", table), ("--totals --no-peers", totals)):
        if result.returncode != 0:
            raise CheckError(f"run_peers {name} with two estimators: exit {result.returncode}: {result.stderr}")
    rows = {cells[1]: cells[2:] for cells in
            ([c.strip() for c in line.strip("|").split("|")] for line in table.stdout.splitlines()[2:])}
    failures = []
    if list(rows) != ["Orvomath", "orvoahrs", "Madgwick", "Mahony"]:
        failures.append(f"two estimators: rows {list(rows)}, expected Orvomath, orvoahrs, Madgwick, Mahony")
    expected = {"Orvomath": alone["Orvomath"]["orvomath"], "orvoahrs": alone["orvoahrs"]["orvomath"],
                "Madgwick": alone["Orvomath"]["madgwick"], "Mahony": alone["Orvomath"]["mahony"]}
    for row, report in expected.items():
        want = [f"{report[k][stat]:.2f}" for k in AXES for stat in ("rms", "max")]
        if rows.get(row) != want:
            failures.append(f"two estimators: {row} row {rows.get(row)}, its file alone {want}")
    labels = [line.split("|")[1].strip() for line in totals.stdout.splitlines()]
    if labels != ["A", "B"]:
        failures.append(f"--totals --no-peers: rows {labels}, expected A, B")
    print("two estimators: " + ", ".join(f"{r} {' '.join(v[-2:])}" for r, v in rows.items()))
    return failures


def check_bad_input(node, peers, work):
    """A missing column names the file and line 1 and fails."""
    bad = os.path.join(work, "bad.csv")
    with open(bad, "w") as f:
        f.write("time_s,gyro_x_rad_s\n0,0\n")
    result = run([node, os.path.join(peers, "run_peers.js"), bad])
    if result.returncode != 1 or "bad.csv line 1: no column" not in result.stderr:
        return [f"bad input: exit {result.returncode}, message: {result.stderr}"]
    print("bad input: exit 1, " + result.stderr.strip().splitlines()[0])
    return []


def main(argv):
    parser = argparse.ArgumentParser(description="Check the peer filters on exported rig runs.")
    parser.add_argument("--export", required=True, help="the rig_export program")
    parser.add_argument("--peers", required=True, help="testbed/peers")
    parser.add_argument("--work", required=True, help="scratch directory (emptied)")
    args = parser.parse_args(argv)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    node = shutil.which("node")
    failures = []
    try:
        if not node:
            raise CheckError("node not found: run scripts/install-deps.sh")
        if not os.path.exists(os.path.join(args.peers, "node_modules", "ahrs", "package.json")):
            raise CheckError(f"npm package ahrs missing in {args.peers}: run scripts/install-deps.sh (npm ci there)")
        for name, samples, rms_bound, max_bound, arguments in RUNS:
            failures += check_run(node, args.export, args.peers, args.work, name, samples, rms_bound, max_bound,
                                  arguments)
        failures += check_estimator_rows(node, args.export, args.peers, args.work)
        failures += check_bad_input(node, args.peers, args.work)
    except (CheckError, OSError) as e:
        failures.append(str(e))
    for failure in failures:
        print(f"FAIL {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
