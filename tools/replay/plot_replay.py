#!/usr/bin/python3
"""Plots a CSV written by orvo_replay or rig_run as a PNG.

Usage: plot_replay.py INPUT.csv [-o OUTPUT.png] [--run "COMMAND"] [--title TEXT]

orvo_replay output: roll, pitch and yaw over time, and the linear
acceleration. rig_run output: true and tracked yaw, pitch and roll, and the
linear acceleration. Angles are drawn with a gap where they cross +-180
degrees. The title says what was run: --run gives the command that wrote the
CSV (its input file and options), else the title names the program the
columns belong to; the file, its samples and its time span follow.
Needs matplotlib (Debian: python3-matplotlib).
"""
import argparse
import csv
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from plot_angles import break_wraps  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from project_version import project_version  # noqa: E402


def read_columns(path):
    with open(path, newline="") as f:
        reader = csv.reader(f)
        try:
            header = next(reader)
        except StopIteration:
            raise SystemExit(f"plot_replay: {path} is empty")
        cols = {name: [] for name in header}
        for line, row in enumerate(reader, start=2):
            if len(row) != len(header):
                raise SystemExit(f"plot_replay: {path} line {line}: expected {len(header)} columns, found {len(row)}")
            for name, value in zip(header, row):
                try:
                    cols[name].append(float(value))
                except ValueError:
                    raise SystemExit(f"plot_replay: {path} line {line}: '{value}' in {name} is not a number")
    if "time_s" not in cols:
        raise SystemExit(f"plot_replay: {path} has no time_s column")
    return cols


def describe(path, cols, run):
    """The title: what was run, then the file, its samples and time span."""
    t = cols["time_s"]
    what = run or ("rig_run output" if "true_yaw_deg" in cols else "orvo_replay output")
    span = f"{len(t)} samples over {t[-1] - t[0]:.1f} s" if t else "no samples"
    return f"{what}\n{os.path.basename(path)}: {span}"


def main():
    parser = argparse.ArgumentParser(description="Plot orvo_replay or rig_run CSV output as a PNG.")
    parser.add_argument("input")
    parser.add_argument("-o", "--output", help="PNG to write (default: INPUT with .png)")
    parser.add_argument("--run", help="the command that wrote the CSV, e.g. "
                        "\"orvo_replay --signs 1,-1,-1 data/sensor_data.csv\"; shown in the title")
    parser.add_argument("--title", help="title of the figure, in place of the one made from --run and the file")
    parser.add_argument("--version", action="version", version=f"plot_replay.py {project_version()}")
    args = parser.parse_args()

    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        raise SystemExit("plot_replay: matplotlib is missing (Debian: apt-get install python3-matplotlib, "
                         "then run with /usr/bin/python3)")

    cols = read_columns(args.input)
    output = args.output or os.path.splitext(args.input)[0] + ".png"
    t = cols["time_s"]
    with_truth = "true_yaw_deg" in cols

    fig, axes = plt.subplots(4, 1, figsize=(11, 10), sharex=True)
    for ax, name in zip(axes, ("yaw", "pitch", "roll")):
        if with_truth:
            ax.plot(*break_wraps(t, cols[f"true_{name}_deg"]), color="0.6", linewidth=2.5, label="true")
        ax.plot(*break_wraps(t, cols[f"{name}_deg"]), color="tab:blue", linewidth=1.0, label="Orvomath")
        ax.set_ylabel(f"{name} [deg]")
        ax.grid(True, alpha=0.3)
        if with_truth:
            ax.legend(loc="upper right", fontsize="small")
    acc = axes[3]
    for axis, color in (("x", "tab:red"), ("y", "tab:green"), ("z", "tab:purple")):
        acc.plot(t, cols[f"loc_acc_{axis}_g"], color=color, linewidth=0.8, label=f"{axis}")
        if with_truth:
            acc.plot(t, cols[f"true_acc_{axis}_g"], color=color, linewidth=0.8, linestyle="--", alpha=0.6)
    acc.set_ylabel("linear acc. [g]")
    acc.set_xlabel("time [s]")
    acc.grid(True, alpha=0.3)
    acc.legend(loc="upper right", fontsize="small", ncol=3)
    fig.suptitle(args.title or describe(args.input, cols, args.run))
    fig.tight_layout()
    fig.savefig(output, dpi=100)
    print(output)


if __name__ == "__main__":
    sys.exit(main())
