#!/usr/bin/env python3
"""The chain report's figures on made-up logs with known errors."""
import io
import math
import os
import random
import struct
import subprocess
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


def bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def from_bits(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def matrix(yaw, pitch, roll):
    """Rz(yaw) * Ry(pitch) * Rx(roll), angles in degrees."""
    cy, sy = math.cos(yaw * DEG), math.sin(yaw * DEG)
    cp, sp = math.cos(pitch * DEG), math.sin(pitch * DEG)
    cr, sr = math.cos(roll * DEG), math.sin(roll * DEG)
    rz = [[cy, -sy, 0], [sy, cy, 0], [0, 0, 1]]
    ry = [[cp, 0, sp], [0, 1, 0], [-sp, 0, cp]]
    rx = [[1, 0, 0], [0, cr, -sr], [0, sr, cr]]

    def mul(a, b):
        return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    return mul(mul(rz, ry), rx)


def matrix_angle(a, b):
    """Angle of Ra^T * Rb from the trace, degrees: the reference for the report's quaternions."""
    ra, rb = matrix(*a), matrix(*b)
    trace = sum(ra[k][i] * rb[k][i] for i in range(3) for k in range(3))
    return math.acos(max(-1.0, min(1.0, (trace - 1.0) / 2.0))) / DEG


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
            convert = chain_report.to_sim_degrees  # checked against Nodair's own below
            self.calls.append(f"sim CameraSetRelative6DOF h delta=0,0,0 pitch={convert(pitch):.17g} "
                              f"bank={convert(-roll):.17g} heading={convert(heading_sign * yaw):.17g}\n")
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
        return chain_report.summarise(chain_report.camera_updates(chain_report.parse_call_log(self.calls), polls))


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
        huge = 2.0 ** 34 + 2048.0  # degrees where a step of 360 no longer moves the value: -168
        huge_radians = next(r for r in (from_bits(bits(f32(huge * math.pi / 180.0)) + k) for k in range(-8, 9))
                            if f32(r / 3.1415927410125732 * 180.0) == huge)
        cases = [(1.0, 57.2957763671875), (0.5, 28.64788818359375), (3.2, -176.65350341796875),
                 (-3.2, 176.65350341796875), (6.3, 0.963409423828125), (10.0, -147.042236328125),
                 (3.1415927410125732, 180.0), (-3.1415927410125732, -180.0),
                 (huge_radians, -168.0), (-huge_radians, 168.0)]
        for radians, degrees in cases:
            self.assertEqual(chain_report.to_sim_degrees(radians), degrees, radians)
        for radians in (math.inf, -math.inf, math.nan, 3.4028234663852886e38):
            self.assertTrue(math.isnan(chain_report.to_sim_degrees(radians)), radians)
        self.assertEqual(math.copysign(1.0, chain_report.to_sim_degrees(-0.0)), -1.0)

    def test_bit_for_bit_as_nodair(self):
        tool = os.environ.get("SIM_DEGREES_TABLE")
        if not tool:
            self.skipTest("SIM_DEGREES_TABLE (the native sim_degrees_table) not given")
        rng = random.Random(16)
        patterns = [rng.getrandbits(32) for _ in range(30000)]  # every exponent, NaNs and infinities
        for degrees in (180.0, 360.0, 540.0, 1e4, 2.0 ** 20, 2.0 ** 33, 2.0 ** 34, 2.0 ** 40, 1e30):
            centre = bits(f32(degrees * math.pi / 180.0))
            for sign in (0, 0x80000000):
                patterns += [(centre + k) | sign for k in range(-300, 301)]
        patterns += [bits(f32(i * 0.001)) for i in range(-20000, 20001, 7)]
        patterns += [0x7F800000, 0xFF800000, 0x7FC00000, 0x7F7FFFFF, 0xFF7FFFFF, 0x00000001, 0x80000000, 0]

        def quick(p):  # between 2^21 and 2^33 degrees the stepping runs too long for Python
            d = abs(chain_report.f32(from_bits(p) / 3.1415927410125732 * 180.0))
            return not (2.0 ** 21 <= d < 2.0 ** 33)
        patterns = [p for p in patterns if quick(p)]
        result = subprocess.run([tool], input="".join(f"{p:08x}\n" for p in patterns), capture_output=True,
                                text=True, check=True)
        native = dict(tuple(int(w, 16) for w in line.split()) for line in result.stdout.splitlines())
        self.assertEqual(len(native), len(set(patterns)))
        differ = []
        for p in set(patterns):
            ours = chain_report.to_sim_degrees(from_bits(p))
            theirs = from_bits(native[p])
            if not (bits(ours) == native[p] or (math.isnan(ours) and math.isnan(theirs))):
                differ.append(f"{p:08x}: {ours!r} here, {theirs!r} in Nodair")
        self.assertEqual(differ[:10], [])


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

    def test_total_rotation_error(self):
        s = offset_run().summary()
        want = []
        for i in range(50):
            truth = (30.0 + i * 0.5, 20.0, -15.0)
            tracked = (truth[0] + 2.0, truth[1] + (1.0 if i % 2 == 0 else -3.0), truth[2])
            want.append(matrix_angle(truth, tracked))
        self.assertEqual(len(s["total"]["errors"]), 50)
        for got, expected in zip(s["total"]["errors"], want):
            self.assertAlmostEqual(got, expected, places=4)
        self.assertAlmostEqual(s["total"]["max"], max(want), places=4)
        self.assertAlmostEqual(s["total"]["rms"], math.sqrt(sum(w * w for w in want) / 50), places=4)
        self.assertEqual(s["steep_updates"], 0)
        # A yaw error alone at level is the total error; a roll error too.
        run = Run()
        run.poll(0.0, (10.0, 0.0, 0.0), (12.5, 0.0, 0.0))
        run.poll(0.02, (10.0, 0.0, 30.0), (10.0, 0.0, 31.5))
        self.assertEqual([round(e, 4) for e in run.summary()["total"]["errors"]], [2.5, 1.5])

    def test_steep_pitch_small_total_error_where_heading_and_bank_swing(self):
        # At 85 deg of pitch, yaw and roll both 17 deg further are nearly the same rotation.
        run = Run()
        for i in range(20):
            run.poll(i * 0.02, (40.0, 85.0, 0.0), (57.0, 85.0, 17.0))
        s = run.summary()
        self.assertAlmostEqual(s["heading"]["max"], 17.0, places=3)
        self.assertAlmostEqual(s["bank"]["max"], 17.0, places=3)
        self.assertAlmostEqual(s["total"]["max"], matrix_angle((40.0, 85.0, 0.0), (57.0, 85.0, 17.0)), places=4)
        self.assertLess(s["total"]["max"], 1.6)
        self.assertEqual(s["steep_updates"], 20)
        self.assertAlmostEqual(s["max_pitch"], 85.0, places=4)
        out = io.StringIO()
        with redirect_stdout(out):
            chain_report.print_report(s, {"motion": "made-up"}, None)
        self.assertIn("note: the pitch passes 80 deg in 20 updates (up to 85.0 deg), where heading and bank are "
                      "ill-conditioned: there their errors reach 17.00 and 17.00 deg, the total error "
                      f"{s['total']['max']:.2f} deg", out.getvalue())
        self.assertLess(out.getvalue().index("total rotation"), out.getvalue().index("heading (against"))
        self.assertIn("\nestimator: the exact library with the maker's settings (orvo_replay --defaults exact)",
                      out.getvalue())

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
            chain_report.camera_updates(chain_report.parse_call_log([camera]), polls)
        with self.assertRaisesRegex(chain_report.ReportError, "poll 2 is not in the headset log"):
            chain_report.camera_updates(chain_report.parse_call_log(
                ["kesto PollHeadTrackerRawData object data=record poll=2 t=0.1\n", camera]), polls)
        with self.assertRaisesRegex(chain_report.ReportError, "call log line 2: no heading="):
            chain_report.camera_updates(chain_report.parse_call_log(
                ["kesto PollHeadTrackerRawData object data=record poll=1 t=0.1\n",
                 "sim CameraSetRelative6DOF h delta=0,0,0 pitch=0 bank=0\n"]), polls)
        with self.assertRaisesRegex(chain_report.ReportError, "no camera updates"):
            chain_report.summarise([])


class Check(unittest.TestCase):
    def test_limits(self):
        s = offset_run().summary()
        self.assertEqual(chain_report.check(s, chain_report.parse_limits("min_rate=30,max_rms_heading=2.1,max_pitch=3.1")),
                         [])
        self.assertEqual(chain_report.check(s, chain_report.parse_limits("max_rms_total=3.0,max_total=3.7")), [])
        failures = chain_report.check(s, chain_report.parse_limits("min_rate=60,max_rms_heading=1.5,max_pitch=2.5,"
                                                                   "max_rms_total=2.95,max_total=3.5"))
        self.assertEqual(len(failures), 5, failures)
        self.assertTrue(any(f.startswith("total error rms 3.00 deg, above 2.95") for f in failures))
        self.assertTrue(any(f.startswith("total error max 3.61 deg, above 3.5") for f in failures))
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
            self.assertIn("motion made-up, seed 5, 1.0 s of scripted head motion", text)
            self.assertNotIn("note:", text)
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

    def test_plot(self):
        with tempfile.TemporaryDirectory() as folder:
            headset, calls = offset_run().write(folder)
            png = os.path.join(folder, "chain.png")
            status, text = self.run_main(["report", headset, calls, "--plot", png])
            self.assertEqual(status, 0, text)
            with open(png, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_angle_curves_break_at_the_wrap(self):
        t, v = chain_report.break_wraps([0, 1, 2, 3], [170.0, 179.0, -179.0, -170.0])
        self.assertEqual(t, [0, 1, 2, 2, 3])
        self.assertTrue(math.isnan(v[2]))
        self.assertEqual(v[:2] + v[3:], [170.0, 179.0, -179.0, -170.0])

    def test_progress_before_the_first_poll(self):
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "none.csv")
            self.assertIn("waiting", chain_report.progress_line(missing, missing))


if __name__ == "__main__":
    unittest.main()
