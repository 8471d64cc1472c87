#!/usr/bin/env python3
"""Replays a sensor log through Orvomath and plots roll, pitch and yaw.

    /usr/bin/python3 bindings/python/examples/plot_recording.py data/sensor_data.csv -o recording.png

The shipped recording has z up, hence the default signs 1,-1,-1. Needs
NumPy and matplotlib (Debian: python3-numpy, python3-matplotlib).
"""

import argparse
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy  # noqa: E402

import orvomath  # noqa: E402


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_log = os.path.join(here, "..", "..", "..", "data", "sensor_data.csv")
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("log", nargs="?", default=default_log, help="sensor log CSV (default: the shipped recording)")
    p.add_argument("-o", "--output", default="recording.png", help="image to write (default recording.png)")
    p.add_argument("--signs", default="1,-1,-1", help="axis signs of all three sensors (default 1,-1,-1: z up)")
    p.add_argument("--caller-library", help="liborvocaller file (default: the installed one)")
    p.add_argument("--library", help="liborvomath file it must run on (default: the one it finds)")
    args = p.parse_args()

    signs = tuple(int(s) for s in args.signs.split(","))
    time, gyro, acc, mag = orvomath.read_log(args.log)
    r = orvomath.replay(time, gyro, acc, mag, signs=signs, library=args.library, caller_library=args.caller_library)

    fig, (ax_att, ax_bias) = plt.subplots(2, 1, sharex=True, figsize=(10, 6), height_ratios=(3, 1))
    for name, values in (("roll", r.roll), ("pitch", r.pitch), ("yaw", r.yaw)):
        ax_att.plot(r.time, numpy.degrees(values), label=name, linewidth=0.8)
    ax_att.set_ylabel("degrees")
    ax_att.legend(loc="upper right")
    ax_att.set_title("%s through Orvomath (%d rows, %d samples at 125 Hz)" % (os.path.basename(args.log), r.rows,
                                                                           len(r.time)))
    for k, axis in enumerate("xyz"):
        ax_bias.plot(r.time, r.gyro_bias_dps[:, k], label=axis, linewidth=0.8)
    ax_bias.set_ylabel("learnt bias, deg/s")
    ax_bias.set_xlabel("time, s")
    ax_bias.legend(loc="upper right")
    fig.tight_layout()
    fig.savefig(args.output, dpi=100)
    print("%s: %d samples, final roll %.2f, pitch %.2f, yaw %.2f deg" % (
        args.output, len(r.time), numpy.degrees(r.roll[-1]), numpy.degrees(r.pitch[-1]), numpy.degrees(r.yaw[-1])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
