#!/usr/bin/env python3
"""Replays a sensor log through Orvomath and plots roll, pitch and yaw.

    /usr/bin/python3 bindings/python/examples/plot_recording.py data/sensor_data.csv -o recording.png

The shipped recording has z up, hence the default signs 1,-1,-1. The
settings start from those of orvo_stream, the live tracker (--defaults
real); --defaults exact takes the Orvomath library with the maker's
settings. Needs NumPy and matplotlib (Debian: python3-numpy,
python3-matplotlib).
"""

import argparse
import os
import sys

try:
    import orvomath
except ImportError:  # run from the source tree, the package not installed
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    import orvomath


def signs_of(text):
    try:
        signs = tuple(int(s) for s in text.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError("expected three signs, each 1 or -1, e.g. 1,-1,-1; got %r" % text) from None
    if len(signs) != 3 or any(s not in (1, -1) for s in signs):
        raise argparse.ArgumentTypeError("expected three signs, each 1 or -1, e.g. 1,-1,-1; got %r" % text)
    return signs


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("log", help="sensor log CSV (the shipped one: data/sensor_data.csv)")
    p.add_argument("-o", "--output", default="recording.png", help="image to write (default recording.png)")
    p.add_argument("--signs", type=signs_of, default=(1, -1, -1),
                   help="axis signs of all three sensors (default 1,-1,-1: z up)")
    p.add_argument("--defaults", choices=("real", "exact"), default="real",
                   help="what the settings start from (default real: as orvo_stream)")
    p.add_argument("--caller-library", help="liborvocaller file (default: the one the package finds)")
    p.add_argument("--library", help="liborvomath file it must run on (default: the one it finds)")
    p.add_argument("--version", action="version", version="%(prog)s " + orvomath.__version__)
    args = p.parse_args()

    try:
        time, gyro, acc, mag = orvomath.read_log(args.log, caller_library=args.caller_library)
        r = orvomath.replay(time, gyro, acc, mag, signs=args.signs, defaults=args.defaults, library=args.library,
                            caller_library=args.caller_library)
    except (OSError, ValueError) as e:
        print("%s: %s" % (p.prog, e), file=sys.stderr)
        return 1

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy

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
