#!/usr/bin/env python3
"""Compares two orvoahrs_stream outputs sample by sample.

Usage: compare_streams.py A.txt B.txt TOLERANCE_DEG
Fails when the files differ in their samples or status bits, or when any
attitude (quaternion as an angle, roll, pitch, yaw) differs by more than
TOLERANCE_DEG degrees. Prints the largest difference per stream."""
import math
import sys


def angle_diff_deg(a, b):
    d = math.fmod(a - b, 2 * math.pi)
    if d > math.pi:
        d -= 2 * math.pi
    if d < -math.pi:
        d += 2 * math.pi
    return abs(math.degrees(d))


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    tol = float(argv[2])
    with open(argv[0]) as fa, open(argv[1]) as fb:
        la, lb = fa.read().splitlines(), fb.read().splitlines()
    if len(la) != len(lb) or not la:
        print(f"FAIL: {len(la)} samples against {len(lb)}")
        return 1
    worst = {}
    bad = 0
    for x, y in zip(la, lb):
        a, b = x.split(), y.split()
        if a[:3] != b[:3]:
            print(f"FAIL: sample or status differs: {' '.join(a[:3])} / {' '.join(b[:3])}")
            return 1
        qa, qb = [float(v) for v in a[3:7]], [float(v) for v in b[3:7]]
        dot = sum(p * q for p, q in zip(qa, qb))
        sign = 1.0 if dot >= 0 else -1.0
        chord = math.sqrt(sum((p - sign * q) ** 2 for p, q in zip(qa, qb)))
        diffs = [math.degrees(4 * math.asin(min(1.0, chord / 2)))]
        diffs += [angle_diff_deg(float(p), float(q)) for p, q in zip(a[7:10], b[7:10])]
        d = max(diffs)
        worst[a[0]] = max(worst.get(a[0], 0.0), d)
        if d > tol:
            bad += 1
            if bad <= 5:
                print(f"differs by {d:.3g} deg: {x}\n                     {y}")
    for name, d in worst.items():
        print(f"{name}: largest difference {d:.3g} deg")
    if bad:
        print(f"FAIL: {bad} samples differ by more than {tol} deg")
        return 1
    print(f"PASS: {len(la)} samples within {tol} deg")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
