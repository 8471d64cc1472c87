#!/usr/bin/env python3
"""The ground-truth error measures and the replay frame conversion of testbed/truth/truth_error.py."""
import gzip
import math
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import truth_error as te  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "broad")


class Measures(unittest.TestCase):
    def test_pure_heading_and_pure_tilt_errors(self):
        q = te.qnorm((0.9, 0.1, -0.3, 0.2))
        cases = [  # error rotation in earth coordinates, expected (total, heading, inclination)
            (((0, 0, 1), 10.0), (10.0, 10.0, 0.0)),
            (((1, 0, 0), 7.0), (7.0, 0.0, 7.0)),
            (((0, 1, 0), -3.0), (3.0, 0.0, 3.0)),
        ]
        for (axis, deg), expected in cases:
            est = te.qmul(te.axis_quat(axis, math.radians(deg)), q)
            got = te.errors_deg(est, q)
            for g, e in zip(got, expected):
                self.assertAlmostEqual(g, e, places=9, msg=(axis, deg))
        # The sign of a quaternion is no error.
        self.assertAlmostEqual(te.errors_deg(tuple(-c for c in q), q)[0], 0.0, places=6)

    def test_interpolation_and_coverage(self):
        qa = te.axis_quat((0, 0, 1), 0.0)
        qb = te.axis_quat((0, 0, 1), math.radians(20.0))
        q_mid, _ = te.interpolate([0.0, 1.0], [qa, qb], 0.5, 0)
        self.assertAlmostEqual(te.errors_deg(q_mid, te.axis_quat((0, 0, 1), math.radians(10.0)))[0],
                               0.0, places=6)
        self.assertIsNone(te.interpolate([0.0, 1.0], [qa, qb], 1.5, 0)[0])
        with self.assertRaises(ValueError):
            te.rms_errors([(5.0, qa)], [0.0, 1.0], [qa, qb])


class ReplayFrame(unittest.TestCase):
    def test_level_replay_is_level_in_enu(self):
        # A level head facing north in the replay's frame is the sensor lying flat (z up) with
        # its x axis north: the identity from the log's axes to east-north-up turned by -90 deg
        # about up (x north, y west, z up).
        q = te.replay_to_enu(0.0, 0.0, 0.0)
        expected = te.axis_quat((0, 0, 1), math.radians(90.0))
        self.assertAlmostEqual(te.errors_deg(q, expected)[0], 0.0, places=9)
        # Yaw to the east (clockwise seen from above) turns the head toward ENU's x.
        q_east = te.replay_to_enu(0.0, 0.0, 90.0)
        self.assertAlmostEqual(te.errors_deg(q_east, te.axis_quat((0, 0, 1), 0.0))[0], 0.0, places=9)

    def test_first_rest_of_a_trial_agrees_in_tilt(self):
        # The accelerometer's tilt at the first rest, as the replay's angles, against the truth.
        path = os.path.join(DATA, "10_undisturbed_slow_translation_A")
        with gzip.open(path + ".csv.gz", "rt") as f:
            next(f)
            rows = [list(map(float, next(f).split(","))) for _ in range(200)]
        ax, ay, az = (sum(r[k] for r in rows) / len(rows) for k in (4, 5, 6))
        ax, ay, az = ax, -ay, -az  # signs 1,-1,-1: x forward, y right, z down
        roll = math.degrees(math.atan2(-ay, -az))
        pitch = math.degrees(math.atan2(ax, math.hypot(ay, az)))
        with gzip.open(path + "_truth.csv.gz", "rt") as f:
            next(f)
            truth = next(te.qnorm(tuple(map(float, line.split(",")[1:5])))
                         for line in f if "nan" not in line)
        incl = te.errors_deg(te.replay_to_enu(roll, pitch, 0.0), truth)[2]
        self.assertLess(incl, 1.0)


class Cli(unittest.TestCase):
    def test_bad_usage_and_missing_file_exit_2(self):
        self.assertEqual(te.main([]), 2)
        self.assertEqual(te.main(["--format", "euler", "a", "b"]), 2)
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(te.main([os.path.join(d, "none.csv"), os.path.join(d, "e.csv")]), 2)


if __name__ == "__main__":
    unittest.main()
