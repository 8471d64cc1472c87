#!/usr/bin/python3
"""How close orvo_setup comes to a simulated board's known faults, over
seeds the tests do not use: prints, per board, the worst error of each
estimate over the seeds (rig_export and orvo_setup of BUILD_RIG_DIR,
default build/linux/bin). Exit codes: 0 done, 1 a program failed, 2 a bad
argument."""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from project_version import project_version  # noqa: E402

BOARDS = {
    # name: (rig_export options, signs, gyro bias (board axes), acc scale, hard iron, mag delay)
    "z_up_100Hz": (["--sim-rate", "100", "--sim-gyro-signs", "1,-1,-1", "--sim-acc-signs", "1,-1,-1",
                    "--sim-mag-signs", "1,-1,-1", "--sim-gyro-bias", "0.5,-0.3,0.2", "--sim-gyro-noise", "0.1",
                    "--sim-acc-scale", "1.03,1.03,1.03", "--sim-hard-iron", "12,-8,5", "--sim-mag-delay", "0.065"],
                   ("1,-1,-1",) * 3, (0.5, -0.3, 0.2), 1.03, (12, -8, 5), 0.065),
    "flipped_gyro_y_286Hz": (["--sim-rate", "286", "--sim-gyro-signs", "1,-1,1", "--sim-gyro-bias", "-1,0,0.4",
                              "--sim-gyro-noise", "0.05", "--sim-acc-scale", "0.98,0.98,0.98",
                              "--sim-hard-iron", "-20,3,30", "--sim-mag-delay", "0.02"],
                             ("1,-1,1", "1,1,1", "1,1,1"), (-1, 0, 0.4), 0.98, (-20, 3, 30), 0.02),
}


def settings(text):
    out = {}
    for line in text.split("orvo_stream options:")[1].splitlines():
        if line.startswith("--"):
            name, value = line.split(" ", 1)
            out[name] = value
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("rig", nargs="?", default="build/linux/bin", metavar="BIN_DIR",
                   help="folder of rig_export and orvo_setup (default build/linux/bin)")
    p.add_argument("--seeds", type=int, default=10, help="seeds per board (default 10)")
    p.add_argument("--version", action="version", version=f"setup_check.py {project_version()}")
    args = p.parse_args()
    if args.seeds < 1:
        p.error("--seeds must be at least 1")
    rig, seeds = args.rig, args.seeds
    for program in ("rig_export", "orvo_setup"):
        if not os.access(os.path.join(rig, program), os.X_OK):
            p.error(f"no {program} in {rig} (build the linux preset, or name the folder)")
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "board.csv")
        for name, (options, signs, bias, scale, hard, delay) in BOARDS.items():
            worst = {"signs wrong": 0, "gyro zero deg/s": 0.0, "acc scale": 0.0, "hard iron": 0.0,
                     "mag delay ms": 0.0}
            for seed in range(101, 101 + seeds):
                subprocess.run([os.path.join(rig, "rig_export"), "--motion", "setup", "--log", "--seed", str(seed),
                                "--out", log] + options, check=True, capture_output=True, text=True)
                out = subprocess.run([os.path.join(rig, "orvo_setup"), "--no-ini", log], check=True,
                                     capture_output=True, text=True).stdout
                s = settings(out)
                got = (s.get("--gyro-signs"), s.get("--acc-signs"), s.get("--mag-signs"))
                if "--signs" in s:
                    got = (s["--signs"],) * 3
                worst["signs wrong"] += got != signs
                zero = [float(v) for v in out.split("zero ")[1].split(",")[:3]]
                zero[2] = float(str(zero[2]).split()[0])
                worst["gyro zero deg/s"] = max(worst["gyro zero deg/s"], max(abs(a - b) for a, b in zip(zero, bias)))
                worst["acc scale"] = max(worst["acc scale"], abs(float(s["--acc-scale"].split(",")[0]) - 1 / scale))
                h = [float(v) for v in s["--mag-hard-iron"].split(",")]
                worst["hard iron"] = max(worst["hard iron"], max(abs(a - b) for a, b in zip(h, hard)))
                ms = float(out.split("delay against the gyroscope: ")[1].split(" ms")[0])
                worst["mag delay ms"] = max(worst["mag delay ms"], abs(ms - delay * 1000))
            print("%-22s %d seeds: " % (name, seeds) + ", ".join(
                "%s %s" % (k, v if isinstance(v, int) else "%.4g" % v) for k, v in worst.items()))


if __name__ == "__main__":
    try:
        main()
    except subprocess.CalledProcessError as e:
        sys.exit(f"setup_check.py: {' '.join(e.cmd)} failed with exit code {e.returncode}:\n{e.stderr or ''}")
