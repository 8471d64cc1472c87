"""The rig's programs on bad input, bad options, time jumps, signals and
write errors: each ends with a clear message and a non-zero exit code,
bounded in time, output and memory, and leaves no partial file behind.

Run: /usr/bin/python3 rig_cli_test.py [TestCaseName]
with RIG_BIN (the directory of orvo_replay, rig_run, rig_export) set."""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BIN = os.environ.get("RIG_BIN", "")
REPLAY = os.path.join(BIN, "orvo_replay")
RIG_RUN = os.path.join(BIN, "rig_run")
EXPORT = os.path.join(BIN, "rig_export")
# Generous: a loaded 2-core machine, sanitizer builds.
TIMEOUT = 120

GOOD_ROW = "0,0,0,0,0,-1,20,0,40"  # everything after the time


def rows(times):
    return "".join("%r,%s\n" % (t, GOOD_ROW) for t in times)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT, **kw)


class TempDir(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="rig_cli_")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def assertOnly(self, *names):
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(names))


class BadInput(TempDir):
    def test_missing_column_names_the_line_and_leaves_nothing(self):
        bad = self.write("bad.csv", "time,gx,gy,gz,ax,ay,az,mx,my,mz\n0,0,0,0,0,0,-1,20,0,40\n0.01,0,0,0,0,0,-1,20,0\n")
        r = run([REPLAY, bad, self.path("out.csv")])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("bad.csv line 3: expected 10 columns", r.stderr)
        self.assertOnly("bad.csv")

    def test_huge_reading_stops_instead_of_giving_nan(self):
        log = self.write("log.csv", rows([0, 0.01]) + "0.02,1e308,0,0,0,0,-1,20,0,40\n" + rows([0.03]))
        r = run([REPLAY, log, self.path("out.csv")])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("log.csv line 3: column 2 (gyroscope x): 1e308 is beyond +-10000 deg/s", r.stderr)
        self.assertOnly("log.csv")

    def test_messages_escape_input_bytes_and_stay_short(self):
        with open(self.path("esc.csv"), "wb") as f:
            f.write(rows([0]).encode() + b"0.01,1\x1b]0;owned\x07\x00y,0,0,0,0,-1,20,0,40\n")
        r = subprocess.run([REPLAY, self.path("esc.csv"), self.path("out.csv")], capture_output=True, timeout=TIMEOUT)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"'1\\x1b]0;owned\\x07\\x00y' is not a finite number", r.stderr)
        self.assertFalse(set(r.stderr) & set(range(32)) - {10}, r.stderr)
        # A finite time of 1e308: the summary stays short.
        log = self.write("big.csv", "1e308," + GOOD_ROW + "\n")
        r = run([REPLAY, log, self.path("out.csv")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("(1e+308 s to 1e+308 s)", r.stderr)
        self.assertLess(len(r.stderr), 300)

    def test_overlong_lines_take_bounded_memory_and_a_short_message(self):
        # 100 MB of commas on one line, then a 10 MB field, through a pipe.
        for name, line in (("commas", b"," * (100 << 20)), ("field", b"0," + b"x" * (10 << 20) + b",0\n")):
            with self.subTest(name):
                p = subprocess.Popen([REPLAY, "/dev/stdin", self.path("out.csv")], stdin=subprocess.PIPE,
                                     stderr=subprocess.PIPE)

                def feed():
                    try:
                        p.stdin.write(b"0,0,0,0,0,0,-1,20,0,40\n" + line)
                        p.stdin.close()
                    except BrokenPipeError:
                        pass

                writer = threading.Thread(target=feed)
                writer.start()
                err = p.stderr.read().decode()
                _, status, usage = os.wait4(p.pid, 0)
                p.returncode = os.waitstatus_to_exitcode(status)
                writer.join(TIMEOUT)
                p.stderr.close()
                if not p.stdin.closed:
                    try:
                        p.stdin.close()
                    except BrokenPipeError:
                        pass
                self.assertEqual(p.returncode, 1, err)
                self.assertIn("/dev/stdin line 2: line longer than 65536 bytes", err)
                self.assertLess(len(err), 300)
                # Peak memory in KiB; was 4.3 GB for the commas. Sanitizer
                # builds carry their own tens of MB.
                self.assertLess(usage.ru_maxrss, 400 * 1024)
                self.assertOnly()


class Options(TempDir):
    def test_out_of_range_options_are_refused(self):
        log = self.write("log.csv", rows([0, 0.01]))
        out = self.path("out.csv")
        cases = [
            ([REPLAY, "--mode", "12345"], "--mode: 12345 is not one of 222, 223, 511, 1023"),
            ([REPLAY, "--mode", "0"], "--mode: 0 is not one of"),
            ([REPLAY, "--mode", "-1"], "--mode: -1 is not one of"),
            ([REPLAY, "--mode", "2147483648", "--any-mode"], "--mode: '2147483648' is out of range"),
            ([REPLAY, "--options", "4294967296"], "--options: '4294967296' is out of range (0 to 15)"),
            ([REPLAY, "--align", "1e10"], "--align: '1e10' is not a whole number"),
            ([REPLAY, "--gain", "100"], "--gain: '100' is out of range (0 to 1)"),
            ([REPLAY, "--rate", "1e9"], "--rate: '1e9' is out of range (1 to 10000)"),
            ([REPLAY, "--rate", "1e-9"], "--rate: '1e-9' is out of range (1 to 10000)"),
            ([REPLAY, "--max-gap", "-1"], "--max-gap: '-1' is out of range"),
            ([REPLAY, "--tolerance", "1e999"], "--tolerance: '1e999' is not a number"),
            ([RIG_RUN, "--seed", "9223372036854775808000"], "--seed: '9223372036854775808000' is out of range"),
            ([RIG_RUN, "--inclination", "-90"], "--inclination: '-90' is out of range (-89 to 89)"),
            ([RIG_RUN, "--mode", "511", "--deadband", "500"], "--deadband: '500' is out of range (0 to 100)"),
            ([EXPORT, "--duration", "1e17", "--hold", "0,0,0"], "--duration: '1e17' is out of range (above 0, at most 600)"),
            ([EXPORT, "--duration", "1e308", "--hold", "0,0,0"], "--duration: '1e308' is out of range"),
            ([EXPORT, "--hold", "0,95,0"], "--hold pitch: '95' is out of range (-90 to 90)"),
            ([EXPORT, "--options", "32"], "--options: '32' is out of range (0 to 15)"),
        ]
        for args, message in cases:
            with self.subTest(" ".join(args[1:])):
                tail = [log, out] if args[0] == REPLAY else ["--out", out]
                r = run(args + tail)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertOnly("log.csv")

    def test_any_mode_lets_another_code_through(self):
        log = self.write("log.csv", rows([0, 0.01]))
        r = run([REPLAY, "--mode", "12345", "--any-mode", log, self.path("out.csv")])
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_help_states_the_ranges(self):
        for prog in (REPLAY, RIG_RUN, EXPORT):
            r = run([prog, "--help"])
            self.assertEqual(r.returncode, 0)
            for text in ("0 to 15", "0 to 1 ", "-89 to 89", "0 to 11"):
                self.assertIn(text, r.stdout, prog)
        r = run([REPLAY, "--help"])
        self.assertIn("1 to 10000", r.stdout)
        self.assertIn("at most 86400 s", r.stdout)

    def test_help_explains_each_mode_and_option_bit(self):
        text = run([REPLAY, "--help"]).stdout
        lines = text.splitlines()

        def line_of(prefix):
            found = [l for l in lines if l.strip().startswith(prefix)]
            self.assertEqual(len(found), 1, prefix)
            return found[0]

        self.assertIn("--inclination", line_of("222 "))
        self.assertIn("as 222", line_of("223 "))
        self.assertIn("3-axis magnetometer", line_of("511 "))
        self.assertIn("same as 511", line_of("1023 "))
        self.assertIn("heading", line_of("1 "))
        self.assertIn("tilt", line_of("2 "))
        self.assertIn("gyroscope integration", line_of("4 "))
        self.assertIn("dead band", line_of("8 "))
        incl = text[text.index("--inclination X"):text.index("--deadband")]
        self.assertIn("modes 222 and 223", incl)
        self.assertIn("default 64", incl)


class TimeJumps(TempDir):
    def test_jump_stops_at_its_line_with_nothing_written(self):
        before = [i / 100 for i in range(50)]
        for jump in (1e308, 36000.0, 1e6, 1e12, 3600.0):
            with self.subTest(jump):
                log = self.write("log.csv", rows(before) + rows([jump + i / 100 for i in range(50)]))
                r = run([REPLAY, log, self.path("out.csv")])
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("log.csv line 51: time", r.stderr)
                self.assertIn("more than --max-gap 1.000000 s", r.stderr)
                self.assertOnly("log.csv")

    def test_allowed_hour_gap_adds_no_synthetic_samples(self):
        log = self.write("log.csv", rows([i / 100 for i in range(50)] + [3600 + i / 100 for i in range(50)]))
        r = run([REPLAY, "--max-gap", "3600", log, self.path("out.csv")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("1 gaps over 10 s not filled", r.stderr)
        with open(self.path("out.csv")) as f:
            lines = f.read().splitlines()
        # Header, 0 to 0.488 s, then 3600 to 3600.488 s.
        self.assertEqual(len(lines), 1 + 62 + 62)
        self.assertTrue(lines[63].startswith("3600.000000,"), lines[63])


class SameFile(TempDir):
    def test_output_naming_the_input_is_refused(self):
        text = rows([0, 0.01])
        log = self.write("log.csv", text)
        os.link(log, self.path("hard.csv"))
        os.symlink(log, self.path("soft.csv"))
        for out in (log, self.path("hard.csv"), self.path("soft.csv"), self.dir + "/./log.csv"):
            with self.subTest(out):
                r = run([REPLAY, log, out])
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("are the same file", r.stderr)
                with open(log) as f:
                    self.assertEqual(f.read(), text)
        with open(log, "a") as stdout:
            r = subprocess.run([REPLAY, log, "-"], stdout=stdout, stderr=subprocess.PIPE, text=True, timeout=TIMEOUT)
        self.assertEqual(r.returncode, 1)
        self.assertIn("are the same file", r.stderr)
        with open(log) as f:
            self.assertEqual(f.read(), text)


def limit_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (20000, 20000))
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


class WriteErrors(TempDir):
    def test_full_device_and_full_disk_stop_the_replay(self):
        log = self.write("log.csv", rows([i / 100 for i in range(2000)]))
        # A link to the device: a regression that renamed onto it would
        # only replace the link.
        os.symlink("/dev/full", self.path("full"))
        full = open("/dev/full", "w")
        self.addCleanup(full.close)
        cases = [
            ("device as output", [REPLAY, log, self.path("full")], {}, "No space left on device"),
            ("standard output", [REPLAY, log, "-"], {"stdout": full}, "No space left on device"),
            ("file size limit", [REPLAY, log, self.path("out.csv")], {"preexec_fn": limit_file_size}, "cannot write"),
        ]
        for name, args, kw, message in cases:
            with self.subTest(name):
                if "stdout" not in kw:
                    kw["stdout"] = subprocess.PIPE
                r = subprocess.run(args, stderr=subprocess.PIPE, text=True, timeout=TIMEOUT, **kw)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertOnly("log.csv", "full")
        self.assertTrue(os.path.islink(self.path("full")))


def partial_files(directory):
    return [n for n in os.listdir(directory) if n.endswith(".partial")]


class PartialFiles(TempDir):
    """The file written before the rename is a new one of each run's own."""

    def programs(self):
        log = self.write("log.csv", rows([i / 100 for i in range(2000)]))
        return [
            ("orvo_replay", lambda out: [REPLAY, "--quiet", log, out]),
            ("rig_run", lambda out: [RIG_RUN, "--motion", "still", "--out", out]),
            ("rig_export", lambda out: [EXPORT, "--motion", "still", "--out", out]),
        ]

    def test_links_and_a_users_own_partial_file_are_left_alone(self):
        for name, args in self.programs():
            with self.subTest(name):
                victim = self.write("victim.txt", "precious\n")
                out = self.path("out.csv")
                os.symlink(victim, out + ".partial")
                self.write("x.csv.partial", "my notes\n")
                r = run(args(out))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(os.path.islink(out + ".partial"))
                r = subprocess.run(args(self.path("x.csv")), capture_output=True, text=True, timeout=TIMEOUT,
                                   preexec_fn=limit_file_size)
                self.assertEqual(r.returncode, 1, r.stderr)
                for path, text in ((victim, "precious\n"), (self.path("x.csv.partial"), "my notes\n")):
                    with open(path) as f:
                        self.assertEqual(f.read(), text)
                self.assertIn("time", open(out).readline())
                self.assertOnly("log.csv", "victim.txt", "out.csv", "out.csv.partial", "x.csv.partial")
                for n in ("victim.txt", "out.csv", "out.csv.partial", "x.csv.partial"):
                    os.remove(self.path(n))

    def test_two_runs_to_one_output_give_one_whole_file(self):
        for name, args in self.programs():
            with self.subTest(name):
                reference = self.path("reference.csv")
                self.assertEqual(run(args(reference)).returncode, 0)
                out = self.path("out.csv")
                runs = [subprocess.Popen(args(out), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                        for _ in range(4)]
                for p in runs:
                    _, err = p.communicate(timeout=TIMEOUT)
                    self.assertEqual(p.returncode, 0, err)
                with open(out) as f, open(reference) as g:
                    self.assertTrue(f.read() == g.read())
                self.assertOnly("log.csv", "reference.csv", "out.csv")
                os.remove(out)
                os.remove(reference)


class Signals(TempDir):
    def test_interrupted_replay_leaves_no_partial_file(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(sig.name):
                fifo = self.path("log.fifo")
                os.mkfifo(fifo)
                out = self.path("out.csv")
                p = subprocess.Popen([REPLAY, fifo, out], stderr=subprocess.PIPE)
                with open(fifo, "w") as w:
                    w.write(rows([i / 100 for i in range(500)]))
                    w.flush()
                    deadline = time.monotonic() + TIMEOUT
                    while not partial_files(self.dir) and time.monotonic() < deadline:
                        time.sleep(0.01)
                    self.assertTrue(partial_files(self.dir))
                    p.send_signal(sig)
                    p.wait(TIMEOUT)
                p.stderr.close()
                self.assertNotEqual(p.returncode, 0)
                self.assertOnly("log.fifo")
                os.remove(fifo)


if __name__ == "__main__":
    if not BIN:
        sys.exit("RIG_BIN is not set")
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
