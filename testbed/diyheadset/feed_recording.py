#!/usr/bin/python3
"""Plays a sensor recording (CSV, time in the first column) to standard
output at its own rate, one line per row, as a sensor board prints it."""
import argparse
import sys
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("recording")
    parser.add_argument("--seconds", type=float, default=None, help="stop after this much of the recording")
    parser.add_argument("--delay", type=float, default=0.3, help="wait before the first line, seconds")
    args = parser.parse_args()
    out = sys.stdout.buffer
    time.sleep(args.delay)
    # A line end first: the reader drops whatever precedes one.
    out.write(b"\n")
    out.flush()
    start = time.monotonic()
    with open(args.recording, "rb") as recording:
        for line in recording:
            fields = line.split(b",", 1)
            try:
                t = float(fields[0])
            except ValueError:
                out.write(line)  # the header: a board's banner line
                continue
            if args.seconds is not None and t > args.seconds:
                break
            wait = start + t - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            out.write(line if line.endswith(b"\n") else line + b"\n")
            out.flush()


if __name__ == "__main__":
    try:
        main()
    except (BrokenPipeError, KeyboardInterrupt):
        sys.exit(0)
