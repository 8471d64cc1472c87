"""orvo_setup as a user runs it: options, a simulated board's recording
(rig_export --log) in, the orvo_stream options and the headset settings
file out, and clear failures on bad input.

Run: /usr/bin/python3 orvo_setup_test.py [TestCaseName]
with RIG_BIN (the directory of orvo_setup and rig_export) and ORVO_VERSION set."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

BIN = os.environ.get("RIG_BIN", "")
SETUP = os.path.join(BIN, "orvo_setup")
EXPORT = os.path.join(BIN, "rig_export")
REPLAY = os.path.join(BIN, "orvo_replay")
STREAM = os.path.join(BIN, "orvo_stream")
# Loads a settings file as the headset library does.
DIY_CHECK = os.environ.get("DIY_SETTINGS_CHECK", "")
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
                     ["--band-sigmas", "0.1", "a.csv"], ["--band-sigmas", "x", "a.csv"], ["--filter", "kalman", "a.csv"],
                     ["--filter", "a.csv"]):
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


class BoardLog(TempDir):
    def setUp(self):
        super().setUp()
        self.log = self.path("board.csv")
        r = run([EXPORT, "--motion", "setup", "--log", "--seed", "4", "--out", self.log] + BOARD)
        self.assertEqual(r.returncode, 0, r.stderr)

    def assertConsumersTake(self, ini, log):
        """The headset library loads the file, and orvo_stream runs the log
        with its settings as options."""
        r = run([DIY_CHECK, ini])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(ini) as f:
            args = [w for k, v in settings(f.read(), "=").items() for w in ("--" + k, v)]
        with open(log) as f:
            r = run([STREAM, "--quiet", "--csv", "-"] + args, stdin=f)
        self.assertEqual(r.returncode, 0, (args, r.stderr))


class Estimates(BoardLog):
    def test_options_and_settings_file_undo_the_board(self):
        ini = self.path("KestoDevice_DLL.ini")
        r = run([SETUP, "--filter", "orvomath", "--ini", ini, self.log], cwd=self.dir)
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
        self.assertConsumersTake(ini, self.log)

    def test_prints_the_settings_file_and_writes_none_unless_asked(self):
        r = run([SETUP, self.log], cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("\n; estimated by orvo_setup from " + self.log + ".\n", r.stdout)
        self.assertIn("\nsigns = 1,-1,-1\n", r.stdout)
        self.assertNotIn("wrote", r.stdout)
        self.assertEqual(sorted(os.listdir(self.dir)), ["board.csv"])

    def test_a_narrower_stillness_band_raises_the_sensitivity(self):
        sens = []
        for k in ("4", "2"):
            r = run([SETUP, "--no-ini", "--filter", "orvomath", "--band-sigmas", k, self.log])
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
            self.assertIn("\nsigns = ", f.read())

    def test_standard_input_and_settings_to_standard_output(self):
        with open(self.log) as f:
            r = run([SETUP, "--ini", "-", "-"], stdin=f, cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("estimated by orvo_setup from standard input", r.stdout)
        self.assertIn("\nsigns = 1,-1,-1\n", r.stdout)
        self.assertEqual(os.listdir(self.dir), ["board.csv"])


def places():
    """Each caller setting's option and where it acts, from orvo_stream's
    listing of the settings table."""
    r = run([STREAM, "--help"])
    out, option = {}, None
    for line in r.stdout.splitlines():
        if re.match(r"  --[a-z]", line):
            option = line.split()[0]
        elif option and line.startswith("      default ") and ", in " in line:
            out[option] = line.rsplit(", in ", 1)[1]
            option = None
    return out


# Where the settings of only one estimator act.
OWN_PLACE = {"orvomath": "the library record", "orvoahrs": "orvoahrs"}


class Filters(BoardLog):
    """--filter: the options and the file carry exactly the settings that
    estimator reads, each with what it was measured from."""

    def setup_for(self, filter_args):
        ini = self.path("for%s.ini" % len(os.listdir(self.dir)))
        r = run([SETUP, "--ini", ini] + filter_args + [self.log])
        self.assertEqual(r.returncode, 0, r.stderr)
        report, printed = r.stdout.split("\norvo_stream options:\n")
        printed, wrote = printed.split("\n\n")
        self.assertEqual(wrote, "wrote %s\n" % ini)
        with open(ini) as f:
            text = f.read()
        self.assertConsumersTake(ini, self.log)
        return report, printed, text

    def replay(self, args, name):
        out = self.path(name)
        r = run([REPLAY, "--quiet", "--defaults", "real"] + args + [self.log, out])
        self.assertEqual(r.returncode, 0, (args, r.stderr))
        with open(out, "rb") as f:
            return f.read()

    def test_each_estimator_gets_exactly_its_settings(self):
        place = places()
        self.assertIn("--gyro-sensitivity", place)
        runs = {name: self.setup_for(["--filter", name]) for name in OWN_PLACE}
        self.assertEqual(self.setup_for([])[1:], runs["orvoahrs"][1:], "orvoahrs is the default")
        options = {name: settings(printed, " ") for name, (_, printed, _) in runs.items()}
        estimated = set(options["orvomath"]) | set(options["orvoahrs"])
        for name, (report, printed, text) in runs.items():
            with self.subTest(name):
                others = {p for f, p in OWN_PLACE.items() if f != name}
                want = {o for o in estimated if place.get(o) not in others}
                self.assertEqual(set(options[name]), want)
                self.assertEqual(options[name]["--filter"], name)
                # The file: the same settings, each under a comment of what
                # it was measured from; the report says it for each option.
                lines = text.splitlines()
                keyed = [(i, l) for i, l in enumerate(lines) if not l.startswith(";")]
                self.assertEqual({"--" + l.split(" = ")[0].replace("_", "-"): l.split(" = ")[1] for _, l in keyed},
                                 options[name])
                for i, line in keyed:
                    self.assertRegex(lines[i - 1], r"^; \w", line)
                listed = report.split("settings for %s, each from:\n" % name)[1].splitlines()
                self.assertEqual([l.split(":")[0].strip() for l in listed if l.startswith("  --")],
                                 [l.split()[0] for l in printed.splitlines()])
        # What orvoahrs is not given changes nothing it does, and is what
        # the library reads: the replay with it differs there.
        words = lambda opts: [w for o, v in opts.items() for w in (o, v)]
        dropped = {o: v for o, v in options["orvomath"].items() if o not in options["orvoahrs"]}
        self.assertIn("--gyro-sensitivity", dropped)
        given = words(options["orvoahrs"])
        self.assertEqual(self.replay(given, "a.csv"), self.replay(given + words(dropped), "b.csv"), dropped)
        library = options["orvomath"]
        without = {o: v for o, v in library.items() if o not in dropped}
        self.assertNotEqual(self.replay(words(library), "c.csv"), self.replay(words(without), "d.csv"), dropped)


class Writing(BoardLog):
    """No file is replaced without --force at the moment of writing, and
    the log never."""

    KEPT = "port = COM7\n"

    def assertKept(self, path):
        with open(path) as f:
            self.assertEqual(f.read(), self.KEPT)

    def test_a_file_made_while_the_log_arrives_is_kept(self):
        ini = self.path("mine.ini")
        with open(self.log, "rb") as f:
            data = f.read()
        p = subprocess.Popen([SETUP, "--ini", ini, "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        p.stdin.write(data[:len(data) // 2])
        p.stdin.flush()
        with open(ini, "w") as f:
            f.write(self.KEPT)
        out, err = p.communicate(data[len(data) // 2:], timeout=TIMEOUT)
        self.assertEqual(p.returncode, 1, err)
        self.assertIn(b"mine.ini exists; --force replaces it", err)
        self.assertKept(ini)
        self.assertEqual(sorted(os.listdir(self.dir)), ["board.csv", "mine.ini"])

    def test_two_runs_writing_one_file_one_says_wrote(self):
        with open(self.log, "rb") as f:
            data = f.read()
        for i in range(20):
            ini = self.path("race%d.ini" % i)
            procs = [subprocess.Popen([SETUP, "--ini", ini, "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE) for _ in range(2)]
            for p in procs:
                p.stdin.write(data)
            for p in procs:
                p.stdin.close()
            results = [(p.wait(TIMEOUT), p.stdout.read(), p.stderr.read()) for p in procs]
            for p in procs:
                p.stdout.close()
                p.stderr.close()
            self.assertEqual(sorted(r[0] for r in results), [0, 1], results)
            self.assertEqual(sum(b"wrote " in r[1] for r in results), 1)
            self.assertEqual(sum(b"exists" in r[2] for r in results), 1)
        self.assertEqual(len(os.listdir(self.dir)), 21)

    def test_a_link_at_the_output_is_kept_even_dangling(self):
        ini = self.path("link.ini")
        os.symlink(self.path("nowhere.ini"), ini)
        r = run([SETUP, "--ini", ini, self.log])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("exists", r.stderr)
        self.assertTrue(os.path.islink(ini))
        self.assertEqual(sorted(os.listdir(self.dir)), ["board.csv", "link.ini"])
        r = run([SETUP, "--ini", ini, "--force", self.log])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(os.path.islink(ini))
        self.assertConsumersTake(ini, self.log)

    def test_the_log_is_never_replaced(self):
        with open(self.log, "rb") as f:
            before = f.read()
        os.symlink(self.log, self.path("to_log.csv"))
        os.link(self.log, self.path("hard_log.csv"))
        cases = [
            ("the log itself", [self.log, self.log], None),
            ("a link to the log", [self.path("to_log.csv"), self.log], None),
            ("the log through a link", [self.log, self.path("to_log.csv")], None),
            ("a second name of the log", [self.path("hard_log.csv"), self.log], None),
            ("standard input's file", [self.log, "-"], self.log),
        ]
        for what, (ini, log), stdin in cases:
            with self.subTest(what):
                f = open(stdin, "rb") if stdin else None
                try:
                    r = subprocess.run([SETUP, "--force", "--ini", ini, log], stdin=f, capture_output=True,
                                       timeout=TIMEOUT)
                finally:
                    if f:
                        f.close()
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"the settings file never replaces it", r.stderr)
                with open(self.log, "rb") as g:
                    self.assertEqual(g.read(), before)
                self.assertTrue(os.path.islink(self.path("to_log.csv")))

    def test_a_newline_in_the_logs_name_stays_in_the_comment(self):
        log = self.path("trial\nport = COM9\n.csv")
        os.rename(self.log, log)
        ini = self.path("out.ini")
        r = run([SETUP, "--ini", ini, log])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(ini) as f:
            text = f.read()
        self.assertIn("; estimated by orvo_setup from %s.\n" % log.replace("\n", "\\x0a"), text)
        self.assertEqual([l for l in text.splitlines() if "COM9" in l and not l.startswith(";")], [])
        r = run([DIY_CHECK, ini])
        self.assertEqual((r.returncode, r.stdout), (0, "port COM1\n"), r.stderr)


class Units(BoardLog):
    """The same board in other magnetometer units gives the same settings in
    those units, and files the trackers take."""

    def scaled_log(self, factor):
        out = self.path("scaled.csv")
        with open(self.log) as f, open(out, "w") as g:
            lines = f.read().splitlines()
            g.write(lines[0] + "\n")
            for line in lines[1:]:
                v = line.split(",")
                g.write(",".join(v[:7] + ["%.9g" % (float(x) * factor) for x in v[7:]]) + "\n")
        return out

    def test_tesla_and_large_units(self):
        for factor in (1e-6, 17000.0):
            with self.subTest(factor=factor):
                log = self.scaled_log(factor)
                ini = self.path("scaled.ini")
                r = run([SETUP, "--filter", "orvomath", "--force", "--ini", ini, log])
                self.assertEqual(r.returncode, 0, r.stderr)
                options = settings(r.stdout.split("orvo_stream options:")[1], " ")
                self.assertIn("--mag-hard-iron", options, r.stdout)
                for got, want in zip(options["--mag-hard-iron"].split(","), (12, 8, -5)):
                    self.assertAlmostEqual(float(got) / factor, want, delta=0.3)
                self.assertAlmostEqual(float(options["--inclination"]), 64.0, delta=0.5)
                self.assertIn("--mag-soft-iron", options)
                self.assertConsumersTake(ini, log)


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

    def test_estimates_the_trackers_refuse_give_exit_1_and_no_file(self):
        cases = [
            ("at the reading limits", "10000,10000,10000,100,100,100,1e6,1e6,1e6", "cannot estimate gyro_zero_level: "),
            ("accelerometer at 0 g", "0,0,0,0,0,0,0,0,0", "cannot estimate acc_scale: "),
        ]
        for what, row, message in cases:  # for orvomath: every setting
            with self.subTest(what):
                log = self.path("constant.csv")
                with open(log, "w") as f:
                    f.write("".join("%g,%s\n" % (i / 100, row) for i in range(500)))
                r = run([SETUP, "--filter", "orvomath", "--ini", self.path("out.ini"), log])
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(os.listdir(self.dir), ["constant.csv"])

    def test_a_rest_alone_gives_the_gyroscope_and_says_what_is_missing(self):
        log = self.path("rest.csv")
        with open(log, "w") as f:
            f.write("".join("%g,0.1,0,0,0,0,-1,20,0,40\n" % (i / 100) for i in range(500)))
        r = run([SETUP, "--no-ini", "--filter", "orvomath", log])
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
