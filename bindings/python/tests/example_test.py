"""plot_recording.py as a user meets it: --help, --version, a usage
message without a log, and its final attitude the one orvo_replay gives
for the same defaults (each named on both sides).

    example_test.py EXAMPLE ORVO_REPLAY DATA.csv CALLER_LIBRARY VERSION WORK_DIR
"""

import csv
import os
import subprocess
import sys
import unittest

EXAMPLE, ORVO_REPLAY, DATA, CALLER_LIBRARY, VERSION, WORK = sys.argv[1:7]
del sys.argv[1:7]


def example(*args):
    return subprocess.run([sys.executable, EXAMPLE] + list(args), capture_output=True, text=True)


class Example(unittest.TestCase):
    def test_help_version_and_usage(self):
        run = example("--help")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("usage: plot_recording.py", run.stdout)
        self.assertIn("--defaults {real,exact}", run.stdout)
        run = example("--version")
        self.assertEqual((run.returncode, run.stdout), (0, "plot_recording.py %s\n" % VERSION))
        for args, message in (((), "the following arguments are required: log"),
                              ((os.path.join(WORK, "missing.csv"),), "No such file or directory"),
                              ((DATA, "--signs", "1,1"), "expected three signs")):
            with self.subTest(args):
                run = example(*args, "--caller-library", CALLER_LIBRARY)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(message, run.stderr)
                self.assertNotIn("Traceback", run.stderr)
                self.assertEqual(run.stdout, "")

    def test_final_attitude_is_orvo_replays(self):
        for defaults in ("real", "exact"):
            with self.subTest(defaults):
                png = os.path.join(WORK, "recording_%s.png" % defaults)
                run = example(DATA, "-o", png, "--defaults", defaults, "--caller-library", CALLER_LIBRARY)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertTrue(os.path.getsize(png) > 0)
                words = run.stdout.replace(",", " ").split()
                # "PNG: N samples  final roll R  pitch P  yaw Y deg"
                samples, roll, pitch, yaw = int(words[1]), float(words[5]), float(words[7]), float(words[9])
                out = os.path.join(WORK, "replay_%s.csv" % defaults)
                subprocess.run([ORVO_REPLAY, "--quiet", "--defaults", defaults, "--signs", "1,-1,-1", DATA, out],
                               check=True)
                with open(out, newline="") as f:
                    rows = list(csv.reader(f))[1:]
                self.assertEqual(samples, len(rows))
                # Printed to 0.01 deg, the file to 0.0001.
                for got, want in zip((roll, pitch, yaw), rows[-1][1:4]):
                    self.assertAlmostEqual(got, float(want), delta=0.00501)


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(verbosity=2)
