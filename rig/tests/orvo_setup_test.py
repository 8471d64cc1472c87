"""orvo_setup as a user runs it: options, a simulated board's recording
(rig_export --log) in, the orvo_stream options and the headset settings
file out, and clear failures on bad input.

Run: /usr/bin/python3 orvo_setup_test.py [TestCaseName]
with RIG_BIN (the directory of orvo_setup and rig_export) and ORVO_VERSION set."""
import os
import subprocess
import sys
import tempfile
import unittest

BIN = os.environ.get("RIG_BIN", "")
SETUP = os.path.join(BIN, "orvo_setup")
EXPORT = os.path.join(BIN, "rig_export")
REPLAY = os.path.join(BIN, "orvo_replay")
TIMEOUT = 300

# A board with z up, a biased gyroscope, a scaled accelerometer, hard iron
# and a magnetometer 65 ms late, at 100 rows a second.
BOARD = ["--sim-rate", "100", "--sim-gyro-signs", "1,-1,-1", "--sim-acc-signs", "1,-1,-1",
         "--sim-mag-signs", "1,-1,-1", "--sim-gyro-bias", "0.5,-0.3,0.2", "--sim-gyro-noise", "0.1",
         "--sim-acc-scale", "1.03,1.03,1.03", "--sim-hard-iron", "12,-8,5", "--sim-mag-delay", "0.065"]


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT, **kw)


def settings(text, separator):
    """The name/value pairs of lines like '--name value' or 'name = value'."""
    out = {}
    for line in text.splitlines():
        if separator in line and not line.startswith(";"):
            name, value = line.split(separator, 1)
            out[name.strip()] = value.strip()
    return out


class TempDir(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="orvo_setup_")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)


class Options(TempDir):
    def test_help_and_version(self):
        r = run([SETUP, "--help"])
        self.assertEqual(r.returncode, 0)
        self.assertIn("Usage: orvo_setup", r.stdout)
        r = run([SETUP, "--version"])
        self.assertEqual((r.returncode, r.stdout), (0, "orvo_setup %s\n" % os.environ["ORVO_VERSION"]))

    def test_bad_options_print_usage_and_exit_2(self):
        for args in (["--frobnicate", "x.csv"], [], ["a.csv", "b.csv"], ["--force=yes", "a.csv"], ["--ini"],
                     ["--band-sigmas", "0.1", "a.csv"], ["--band-sigmas", "x", "a.csv"]):
            with self.subTest(args=args):
                r = run([SETUP] + args, cwd=self.dir)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("Usage: orvo_setup", r.stderr)
                self.assertEqual(os.listdir(self.dir), [])


class SimulatedLogs(TempDir):
    def test_rig_export_refuses_a_rate_the_driver_cannot_run(self):
        r = run([EXPORT, "--sim-rate", "100", "--out", self.path("x.csv")])
        self.assertEqual(r.returncode, 2)
        self.assertIn("--sim-rate needs --log", r.stderr)
        r = run([EXPORT, "--log", "--sim-soft-iron", "1,0,0,0,1,0,0,0", "--out", self.path("x.csv")])
        self.assertEqual(r.returncode, 2)
        self.assertIn("expected 9 numbers", r.stderr)
        self.assertEqual(os.listdir(self.dir), [])

    def test_log_rows_in_the_replay_format_at_the_board_rate(self):
        out = self.path("log.csv")
        r = run([EXPORT, "--motion", "setup", "--log", "--sim-rate", "250", "--sim-acc-signs", "1,-1,-1",
                 "--out", out])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out) as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "t,gx,gy,gz,ax,ay,az,mx,my,mz")
        self.assertEqual(len(lines) - 1, 34 * 250 + 1)
        first = [float(v) for v in lines[1].split(",")]
        self.assertAlmostEqual(first[6], 1.0, delta=0.02)  # z up: gravity reads +1 g
        self.assertAlmostEqual(float(lines[2].split(",")[0]), 0.004)


class Estimates(TempDir):
    def setUp(self):
        super().setUp()
        self.log = self.path("board.csv")
        r = run([EXPORT, "--motion", "setup", "--log", "--seed", "4", "--out", self.log] + BOARD)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_options_and_settings_file_undo_the_board(self):
        ini = self.path("KestoDevice_DLL.ini")
        r = run([SETUP, self.log], cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        options = settings(r.stdout.split("orvo_stream options:")[1], " ")
        self.assertEqual(options["--signs"], "1,-1,-1")
        self.assertAlmostEqual(float(options["--mag-delay"]), 0.065, delta=0.005)
        self.assertAlmostEqual(float(options["--acc-scale"].split(",")[0]), 1 / 1.03, delta=0.005)
        # The board's (12, -8, 5) in the library's axes.
        for got, want in zip(options["--mag-hard-iron"].split(","), (12, 8, -5)):
            self.assertAlmostEqual(float(got), want, delta=0.3)
        self.assertAlmostEqual(float(options["--inclination"]), 64.0, delta=0.5)
        # Zero level 2 - sensitivity / 1000 * bias, the bias in the library's axes.
        sens = float(options["--gyro-sensitivity"])
        for got, bias in zip(options["--gyro-zero-level"].split(","), (0.5, 0.3, -0.2)):
            self.assertAlmostEqual(float(got), 2 - sens / 1000 * bias, delta=sens / 1000 * 0.02)
        with open(ini) as f:
            text = f.read()
        self.assertIn("; estimated by orvo_setup from " + self.log, text)
        file_settings = settings(text, "=")
        self.assertEqual(file_settings["signs"], options["--signs"])
        self.assertEqual(file_settings["gyro_zero_level"], options["--gyro-zero-level"])
        self.assertEqual(file_settings["mag_delay"], options["--mag-delay"])
        # What it prints and writes are settings the trackers take: the options
        # and the file's keys (the same names in the one settings table) run the
        # replay of the board's log.
        as_options = [word for name, value in file_settings.items() for word in ("--" + name, value)]
        printed = sum(([k, v] for k, v in options.items() if k.startswith("--")), [])
        for args in (printed, as_options):
            r = run([REPLAY, "--quiet", "--defaults", "real"] + args + [self.log, self.path("replay.csv")])
            self.assertEqual(r.returncode, 0, (args, r.stderr))

    def test_a_narrower_stillness_band_raises_the_sensitivity(self):
        sens = []
        for k in ("4", "2"):
            r = run([SETUP, "--no-ini", "--band-sigmas", k, self.log])
            self.assertEqual(r.returncode, 0, r.stderr)
            sens.append(float(settings(r.stdout.split("orvo_stream options:")[1], " ")["--gyro-sensitivity"]))
        self.assertAlmostEqual(sens[1] / sens[0], 2.0, delta=0.1)

    def test_keeps_an_existing_settings_file_unless_forced(self):
        ini = self.path("mine.ini")
        with open(ini, "w") as f:
            f.write("port = COM7\n")
        r = run([SETUP, "--ini", ini, self.log])
        self.assertEqual(r.returncode, 1)
        self.assertIn("exists", r.stderr)
        with open(ini) as f:
            self.assertEqual(f.read(), "port = COM7\n")
        r = run([SETUP, "--ini", ini, "--force", self.log])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(ini) as f:
            self.assertIn("gyro_sensitivity = ", f.read())

    def test_standard_input_and_settings_to_standard_output(self):
        with open(self.log) as f:
            r = run([SETUP, "--ini", "-", "-"], stdin=f, cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("estimated by orvo_setup from standard input", r.stdout)
        self.assertIn("\nsigns = 1,-1,-1\n", r.stdout)
        self.assertEqual(os.listdir(self.dir), ["board.csv"])


class BadInput(TempDir):
    def test_failures_name_the_cause_and_exit_1(self):
        bad = self.path("bad.csv")
        with open(bad, "w") as f:
            f.write("t,gx,gy,gz,ax,ay,az,mx,my,mz\n0,0,0,0,0,0,-1,20,0,40\n0.01,0,0,0,0,0,-1,20,0\n")
        cases = ((bad, "line 3: expected 10 columns"), (self.path("missing.csv"), "cannot open"))
        for log, message in cases:
            with self.subTest(log=log):
                r = run([SETUP, "--no-ini", log])
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(message, r.stderr)
        with open(bad, "w") as f:
            f.write("".join("%g,0,0,0,0,0,-1,20,0,40\n" % (i / 100) for i in range(50)))
        r = run([SETUP, "--no-ini", bad])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("at least 100 are needed", r.stderr)

    def test_a_rest_alone_gives_the_gyroscope_and_says_what_is_missing(self):
        log = self.path("rest.csv")
        with open(log, "w") as f:
            f.write("".join("%g,0.1,0,0,0,0,-1,20,0,40\n" % (i / 100) for i in range(500)))
        r = run([SETUP, "--no-ini", log])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("warning: too little turning", r.stdout)
        self.assertIn("warning: no clear magnetometer delay", r.stdout)
        options = settings(r.stdout.split("orvo_stream options:")[1], " ")
        self.assertNotIn("--mag-hard-iron", options)
        self.assertNotIn("--mag-delay", options)
        self.assertEqual(options["--gyro-sensitivity"], "1000")
        self.assertEqual(options["--gyro-zero-level"], "1.900000,2.000000,2.000000")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
