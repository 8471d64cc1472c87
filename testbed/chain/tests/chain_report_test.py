#!/usr/bin/env python3
"""The chain report's figures on made-up logs with known errors."""
import io
import math
import os
import struct
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import chain_report  # noqa: E402

DEG = math.pi / 180.0
HEADER = "poll,time_s,samples,sample_time_s,true_yaw_deg,true_pitch_deg,true_roll_deg,yaw_rad,pitch_rad,roll_rad\n"


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Run:
    """A made-up run: per poll the truth (degrees) and the served attitude
    (degrees), and the camera Nodair would set from it, heading = -yaw."""

    def __init__(self):
        self.rows = []
        self.calls = []

    def poll(self, t, truth, served, camera=True, heading_sign=-1.0):
        n = len(self.rows) + 1
        yaw, pitch, roll = (f32(a * DEG) for a in served)
        self.rows.append(f"{n},{t:.6f},{n},{t:.3f},{truth[0]:.4f},{truth[1]:.4f},{truth[2]:.4f},"
                         f"{yaw:.9g},{pitch:.9g},{roll:.9g}\n")
        self.calls.append(f"kesto PollHeadTrackerRawData object data=record poll={n} t={t:.6f}\n")
        if camera:
            heading = f32(heading_sign * yaw / DEG)
            self.calls.append(f"sim CameraSetRelative6DOF h delta=0,0,0 pitch={f32(pitch / DEG):.17g} "
                              f"bank={f32(-roll / DEG):.17g} heading={heading:.17g}\n")
        self.calls.append(f"sim CallDispatch h #{n} context=0\n")

    def write(self, folder):
        headset = os.path.join(folder, "headset.csv")
        calls = os.path.join(folder, "calls.log")
        with open(headset, "w") as f:
            f.write("# motion made-up seed 5 duration_s 1.000\n" + HEADER + "".join(self.rows))
        with open(calls, "w") as f:
            f.write("".join(self.calls))
        return headset, calls

    def summary(self):
        polls = {}
        for row in self.rows:
            v = row.strip().split(",")
            polls[int(v[0])] = dict(zip(HEADER.strip().split(",")[1:], map(float, v[1:])))
        return chain_report.summarise(chain_report.camera_updates(self.calls, polls))


def offset_run(n=50, heading_sign=-1.0):
    """Served yaw 2 deg above the truth (heading error -2), pitch errors
    alternating +1 and -3, bank exact; all angles well away from zero."""
    run = Run()
    for i in range(n):
        truth = (30.0 + i * 0.5, 20.0, -15.0)
        served = (truth[0] + 2.0, truth[1] + (1.0 if i % 2 == 0 else -3.0), truth[2])
        run.poll(i * 0.02, truth, served, heading_sign=heading_sign)
    return run


class ToSimDegrees(unittest.TestCase):
    def test_values_of_the_program(self):
        cases = [(1.0, 57.2957763671875), (0.5, 28.64788818359375), (3.2, -176.65350341796875),
                 (-3.2, 176.65350341796875), (6.3, 0.963409423828125), (10.0, -147.042236328125),
                 (3.1415927410125732, 180.0), (-3.1415927410125732, -180.0)]
        for radians, degrees in cases:
            self.assertEqual(chain_report.to_sim_degrees(radians), degrees, radians)


class Figures(unittest.TestCase):
    def test_rms_and_maximum_per_angle_and_rate(self):
        s = offset_run().summary()
        self.assertEqual(s["updates"], 50)
        self.assertAlmostEqual(s["heading"]["rms"], 2.0, places=4)
        self.assertAlmostEqual(s["heading"]["max"], 2.0, places=4)
        self.assertAlmostEqual(s["pitch"]["rms"], math.sqrt((1.0 + 9.0) / 2.0), places=4)
        self.assertAlmostEqual(s["pitch"]["max"], 3.0, places=4)
        self.assertAlmostEqual(s["bank"]["rms"], 0.0, places=4)
        self.assertAlmostEqual(s["rate"], 50.0, places=6)
        self.assertEqual(s["sign_mismatches"], 0)
        self.assertTrue(all(n == 50 for n in s["sign_away"].values()))

    def test_errors_wrap_across_180(self):
        run = Run()
        for i in range(10):
            run.poll(i * 0.02, (179.0, 0.0, 0.0), (-179.0, 0.0, 0.0))  # tracked 2 deg further right
        s = run.summary()
        self.assertAlmostEqual(s["heading"]["rms"], 2.0, places=4)
        self.assertAlmostEqual(s["heading"]["max"], 2.0, places=4)

    def test_a_camera_update_belongs_to_the_poll_before_it(self):
        run = Run()
        run.poll(0.00, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0))
        run.poll(0.02, (40.0, 0.0, 0.0), (0.0, 0.0, 0.0), camera=False)  # no camera for this one
        run.poll(0.04, (10.0, 0.0, 0.0), (11.0, 0.0, 0.0))
        s = run.summary()
        self.assertEqual(s["updates"], 2)
        self.assertAlmostEqual(s["heading"]["max"], 1.0, places=4)
        self.assertAlmostEqual(s["rate"], 1 / 0.04, places=6)

    def test_malformed_pairings_are_errors(self):
        polls = {1: {"time_s": 0.0, "true_yaw_deg": 0.0, "true_pitch_deg": 0.0, "true_roll_deg": 0.0,
                     "yaw_rad": 0.0, "pitch_rad": 0.0, "roll_rad": 0.0}}
        camera = "sim CameraSetRelative6DOF h delta=0,0,0 pitch=0 bank=0 heading=0\n"
        with self.assertRaisesRegex(chain_report.ReportError, "before any poll"):
            chain_report.camera_updates([camera], polls)
        with self.assertRaisesRegex(chain_report.ReportError, "poll 2 is not in the headset log"):
            chain_report.camera_updates(["kesto PollHeadTrackerRawData object data=record poll=2 t=0.1\n", camera],
                                        polls)
        with self.assertRaisesRegex(chain_report.ReportError, "no camera updates"):
            chain_report.summarise([])


class Check(unittest.TestCase):
    def test_limits(self):
        s = offset_run().summary()
        self.assertEqual(chain_report.check(s, chain_report.parse_limits("min_rate=30,max_rms_heading=2.1,max_pitch=3.1")),
                         [])
        failures = chain_report.check(s, chain_report.parse_limits("min_rate=60,max_rms_heading=1.5,max_pitch=2.5"))
        self.assertEqual(len(failures), 3, failures)
        self.assertTrue(any("camera updates" in f for f in failures))
        self.assertTrue(any(f.startswith("heading error rms") for f in failures))
        self.assertTrue(any(f.startswith("pitch error max") for f in failures))

    def test_wrong_heading_sign_fails(self):
        s = offset_run(heading_sign=+1.0).summary()
        self.assertEqual(s["sign_mismatches"], 50)
        self.assertTrue(any("heading = -yaw" in f for f in chain_report.check(s, {})))

    def test_an_angle_that_never_moves_cannot_pass_the_sign_check(self):
        run = Run()
        for i in range(40):
            run.poll(i * 0.02, (30.0, 20.0, 0.0), (30.0, 20.0, 0.0))
        failures = chain_report.check(run.summary(), {})
        self.assertEqual(len(failures), 1, failures)
        self.assertIn("bank", failures[0])

    def test_limit_errors(self):
        with self.assertRaisesRegex(chain_report.ReportError, "unknown limit 'max_yaw'"):
            chain_report.parse_limits("max_yaw=3")
        with self.assertRaisesRegex(chain_report.ReportError, "'fast' is not a number"):
            chain_report.parse_limits("min_rate=fast")


class CommandLine(unittest.TestCase):
    def run_main(self, args):
        out = io.StringIO()
        with redirect_stdout(out):
            status = chain_report.main(args)
        return status, out.getvalue()

    def test_report_check_and_progress(self):
        with tempfile.TemporaryDirectory() as folder:
            headset, calls = offset_run().write(folder)
            status, text = self.run_main(["report", headset, calls, "--check", "max_rms_heading=2.5"])
            self.assertEqual(status, 0, text)
            self.assertIn("motion made-up, seed 5", text)
            self.assertIn("50.0 per second", text)
            self.assertIn("check: the chain run meets every limit", text)
            status, text = self.run_main(["report", headset, calls, "--check", "max_rms_heading=1"])
            self.assertEqual(status, 1, text)
            self.assertIn("FAIL heading error rms 2.00 deg", text)
            status, text = self.run_main(["progress", headset, calls])
            self.assertEqual(status, 0)
            self.assertIn("camera updates    50", text)
            self.assertIn("true    54.5", text)
            self.assertIn("tracked    56.5", text)

    def test_progress_before_the_first_poll(self):
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "none.csv")
            self.assertIn("waiting", chain_report.progress_line(missing, missing))


if __name__ == "__main__":
    unittest.main()
