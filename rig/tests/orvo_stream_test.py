"""orvo_stream against orvo_replay: the same orientations from the shipped
recording piped in, one UDP pose datagram per sample with those values, bad
lines skipped and counted, re-centring by SIGUSR1 and by a command, and a
serial port (a pty pair made by socat) that disappears and comes back.

Deterministic on a loaded machine: input is fed in chunks and each chunk's
output awaited (generous time-outs, no timing assertions).

Run: /usr/bin/python3 orvo_stream_test.py [TestCaseName]
with RIG_BIN (the directory of orvo_stream and orvo_replay) and
RIG_RECORDING (data/sensor_data.csv) set."""
import math
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BIN = os.environ.get("RIG_BIN", "")
STREAM = os.path.join(BIN, "orvo_stream")
REPLAY = os.path.join(BIN, "orvo_replay")
RECORDING = os.environ.get("RIG_RECORDING", "")
TIMEOUT = 120
SIGNS = ["--signs", "1,-1,-1"]


def recording_lines():
    with open(RECORDING) as f:
        return f.read().splitlines(keepends=True)


def grid_counts(times):
    """Samples on the 125 Hz grid once each row has arrived, computed as the
    resampler does (t0 + k / 125 <= t)."""
    counts, k = [], 1
    for t in times:
        while times[0] + k / 125.0 <= t:
            k += 1
        counts.append(k)
    return counts


def replay(path, extra=()):
    r = subprocess.run([REPLAY, "--quiet", "--defaults", "real", *SIGNS, *extra, path, "-"], capture_output=True, text=True,
                       timeout=TIMEOUT)
    assert r.returncode == 0, r.stderr
    return r.stdout.splitlines(keepends=True)


def wait_until(predicate, what):
    deadline = time.monotonic() + TIMEOUT
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.002)


class Collector:
    """Lines of a pipe, collected by a thread."""

    def __init__(self, pipe):
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._run, args=(pipe,), daemon=True)
        self._thread.start()

    def _run(self, pipe):
        for line in iter(pipe.readline, ""):
            with self._lock:
                self.lines.append(line)
        pipe.close()

    def count(self):
        with self._lock:
            return len(self.lines)

    def text(self):
        with self._lock:
            return "".join(self.lines)

    def join(self):
        self._thread.join(TIMEOUT)


class UdpListener:
    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.datagrams = []
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop:
            try:
                self.datagrams.append(self.sock.recv(4096))
            except socket.timeout:
                pass

    def close(self):
        self._stop = True
        self._thread.join(TIMEOUT)
        self.sock.close()


class Stream:
    """orvo_stream with its three pipes watched."""

    def __init__(self, args, stdin=subprocess.PIPE):
        self.p = subprocess.Popen([STREAM, *args], stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True)
        self.out = Collector(self.p.stdout)
        self.err = Collector(self.p.stderr)

    def feed(self, text):
        self.p.stdin.write(text)
        self.p.stdin.flush()

    def wait_out(self, n, what="output"):
        wait_until(lambda: self.out.count() >= n, "%s (%d lines, have %d)" % (what, n, self.out.count()))

    def wait_err(self, text):
        wait_until(lambda: text in self.err.text(), repr(text) + " on stderr; have: " + self.err.text())

    def end(self, sig=None):
        if sig is not None:
            self.p.send_signal(sig)
        elif self.p.stdin and not self.p.stdin.closed:
            self.p.stdin.close()
        self.p.wait(TIMEOUT)
        if self.p.stdin and not self.p.stdin.closed:
            self.p.stdin.close()
        self.out.join()
        self.err.join()
        return self.p.returncode


def csv_fields(line):
    return line.rstrip("\n").split(",")


def fixed4(v):
    s = "%.4f" % v
    return "0.0000" if s == "-0.0000" else s


def matrix(yaw, pitch, roll):
    cy, sy, cp, sp, cr, sr = (math.cos(yaw), math.sin(yaw), math.cos(pitch), math.sin(pitch), math.cos(roll),
                              math.sin(roll))
    return [[cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr],
            [sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr],
            [-sp, cp * sr, cp * cr]]


def relative(centre, att):
    """yaw, pitch, roll (degrees) of R_centre^T R."""
    c = matrix(*[math.radians(a) for a in centre])
    r = matrix(*[math.radians(a) for a in att])
    m = [[sum(c[k][i] * r[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    return (math.degrees(math.atan2(m[1][0], m[0][0])), math.degrees(math.asin(max(-1.0, min(1.0, -m[2][0])))),
            math.degrees(math.atan2(m[2][1], m[2][2])))


def angle_diff(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


def ypr(line):
    f = csv_fields(line)
    return float(f[3]), float(f[2]), float(f[1])


class TempDir(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="orvo_stream_")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def assertRelativeTo(self, centre_line, stream_lines, replay_lines):
        """Every stream line is the replay's attitude relative to the centre."""
        centre = ypr(centre_line)
        worst, worst_subtracted = 0.0, 0.0
        for got, absolute in zip(stream_lines, replay_lines):
            self.assertEqual(csv_fields(got)[0], csv_fields(absolute)[0])
            want = relative(centre, ypr(absolute))
            have = ypr(got)
            worst = max(worst, *(angle_diff(h, w) for h, w in zip(have, want)))
            worst_subtracted = max(worst_subtracted,
                                   *(angle_diff(h, a - c) for h, a, c in zip(have, ypr(absolute), centre)))
        # 4-decimal rounding of the inputs moves the result by far less.
        self.assertLess(worst, 0.003)
        # Angle subtraction would be far off on this stretch.
        self.assertGreater(worst_subtracted, 3.0)


class ReplayEquality(TempDir):
    def test_piped_recording_gives_the_replay_orientations_and_one_datagram_each(self):
        lines = recording_lines()
        expected = replay(RECORDING)
        times = [float(l.split(",")[0]) for l in lines[1:]]
        counts = grid_counts(times)
        self.assertEqual(counts[-1] + 1, len(expected))
        udp = UdpListener()
        s = Stream([*SIGNS, "--udp", "127.0.0.1:%d" % udp.port])
        s.feed(lines[0])
        s.wait_out(1, "header")
        step = 50
        for i in range(0, len(times), step):
            # Chunks end inside a line now and then, to split lines across reads.
            chunk = "".join(lines[1 + i:1 + i + step])
            cut = len(chunk) - 7 if i % 150 == 0 and i + step < len(times) else len(chunk)
            s.feed(chunk[:cut])
            if cut < len(chunk):
                s.feed(chunk[cut:])
            n = counts[min(i + step, len(times)) - 1]
            s.wait_out(1 + n)
            wait_until(lambda: len(udp.datagrams) >= n, "%d datagrams" % n)
        self.assertEqual(s.end(), 0)
        udp.close()
        self.assertEqual(s.out.text(), "".join(expected))
        self.assertIn("13514 samples in, 16916 samples out, 0 lines skipped", s.err.text())
        self.assertEqual(len(udp.datagrams), len(expected) - 1)
        for d, line in zip(udp.datagrams, expected[1:]):
            self.assertEqual(len(d), 48)
            x, y, z, yaw, pitch, roll = struct.unpack("<6d", d)
            f = csv_fields(line)
            self.assertEqual((x, y, z), (0.0, 0.0, 0.0))
            self.assertEqual((fixed4(roll), fixed4(pitch), fixed4(yaw)), (f[1], f[2], f[3]), f[0])

    def test_recording_as_a_file_on_standard_input_gives_the_same(self):
        with open(RECORDING) as f:
            s = Stream(SIGNS, stdin=f)
            self.assertEqual(s.end(), 0)
        self.assertEqual(s.out.text(), "".join(replay(RECORDING)))


class BadLines(TempDir):
    def test_bad_lines_are_skipped_counted_and_named(self):
        good = recording_lines()[:801]
        bad = {
            100: "1.0,0,0\n",                                 # missing columns
            200: good[200].replace(",", ",x", 1),            # non-numeric field
            300: "2.9," + "7" * 70000 + "\n",                 # over 64 KiB
            400: good[400].rstrip("\n") + ",5\n",            # extra column
            500: good[500].replace(",", ",1e308,", 1).replace(",1e308,", ",1e308", 1),  # beyond the limit
        }
        text = "".join(bad.get(i, "") + l for i, l in enumerate(good))
        clean = os.path.join(self.dir, "clean.csv")
        with open(clean, "w") as f:
            f.write("".join(good))
        s = Stream(SIGNS)
        s.feed(text)
        self.assertEqual(s.end(), 0)
        self.assertEqual(s.out.text(), "".join(replay(clean)))
        err = s.err.text()
        # Line numbers of the stream: each bad line sits before good[i].
        for k, i in enumerate(sorted(bad)):
            self.assertIn("line %d: " % (i + k + 1), err)
        self.assertIn("line 101: expected 10 columns", err)
        self.assertIn("line 303: line longer than 65536 bytes (skipped)", err)
        self.assertIn("800 samples in, ", err)
        self.assertIn("5 lines skipped", err)
        self.assertLess(len(err), 2000)

    def test_a_file_still_stops_at_its_first_bad_line(self):
        path = os.path.join(self.dir, "bad.csv")
        good = recording_lines()[:50]
        with open(path, "w") as f:
            f.write("".join(good[:20]) + "0.2,0,0\n" + "".join(good[20:]))
        with open(path) as f:
            s = Stream(SIGNS, stdin=f)
            self.assertEqual(s.end(), 1)
        self.assertIn("error: line 21: expected 10 columns", s.err.text())


class Recentre(TempDir):
    def test_sigusr1_makes_the_current_attitude_the_centre(self):
        lines = recording_lines()[:4001]
        expected = replay(RECORDING)
        times = [float(l.split(",")[0]) for l in lines[1:]]
        counts = grid_counts(times)
        s = Stream(SIGNS)
        split = 1800  # the device rolled about 63 degrees
        s.feed("".join(lines[:1 + split]))
        before = counts[split - 1]
        s.wait_out(1 + before)
        s.p.send_signal(signal.SIGUSR1)
        s.wait_err("re-centred after sample %d" % before)
        s.feed("".join(lines[1 + split:]))
        s.wait_out(1 + counts[-1])
        self.assertEqual(s.end(signal.SIGTERM), 0)
        out = s.out.lines
        self.assertEqual(out[:1 + before], expected[:1 + before])
        self.assertRelativeTo(expected[before], out[1 + before:], expected[1 + before:1 + counts[-1]])
        self.assertIn("4000 samples in, %d samples out, 0 lines skipped" % counts[-1], s.err.text())


class Serial(TempDir):
    def start_socat(self):
        for name in ("dev", "board"):
            path = os.path.join(self.dir, name)
            if os.path.lexists(path):
                os.remove(path)
        p = subprocess.Popen(["socat", "pty,raw,echo=0,link=%s/dev" % self.dir,
                              "pty,raw,echo=0,link=%s/board" % self.dir], stderr=subprocess.DEVNULL)
        wait_until(lambda: all(os.path.exists(os.path.join(self.dir, n)) for n in ("dev", "board")), "ptys")
        return p

    def write_board(self, text):
        fd = os.open(os.path.join(self.dir, "board"), os.O_WRONLY | os.O_NOCTTY)
        try:
            data = text.encode()
            while data:
                data = data[os.write(fd, data):]
        finally:
            os.close(fd)

    def test_port_that_disappears_is_reopened_and_recenter_command_works(self):
        if shutil.which("socat") is None:
            self.fail("socat is missing: run scripts/install-deps.sh")
        lines = recording_lines()[:2201]
        expected = replay(RECORDING)
        times = [float(l.split(",")[0]) for l in lines[1:]]
        counts = grid_counts(times)
        socat = self.start_socat()
        try:
            s = Stream([*SIGNS, "--serial", os.path.join(self.dir, "dev"), "--baud", "115200"])
            s.wait_err("reading %s/dev at 115200 baud" % self.dir)
            for a, b in ((0, 300), (300, 600)):
                self.write_board("".join(lines[1 + a:1 + b]) if a else "".join(lines[:1 + b]))
                s.wait_out(1 + counts[b - 1])
            # Unplugged: socat ends, the pty goes away.
            socat.terminate()
            socat.wait(TIMEOUT)
            s.wait_err("/dev is gone")
            socat = self.start_socat()
            s.wait_err("/dev reopened")
            self.write_board("".join(lines[601:1801]))
            s.wait_out(1 + counts[1799])
            before = counts[1799]
            s.feed("recenter\n")
            s.wait_err("re-centred after sample %d" % before)
            self.write_board("".join(lines[1801:]))
            s.wait_out(1 + counts[-1])
            self.assertEqual(s.end(signal.SIGINT), 0)
        finally:
            socat.terminate()
            socat.wait(TIMEOUT)
        out = s.out.lines
        self.assertEqual(out[:1 + before], expected[:1 + before])
        self.assertRelativeTo(expected[before], out[1 + before:], expected[1 + before:1 + counts[-1]])
        self.assertIn("2200 samples in, %d samples out, 0 lines skipped" % counts[-1], s.err.text())


class Clock(TempDir):
    def test_lines_without_time_are_stamped_on_arrival(self):
        rows = [",".join(l.split(",")[1:]) for l in recording_lines()[1:201]]
        s = Stream([*SIGNS, "--clock"])
        for i in range(0, 200, 20):
            s.feed("".join(rows[i:i + 20]))
        s.feed("0.5," + rows[0])  # ten columns: a bad line here
        self.assertEqual(s.end(), 0)
        times = [float(csv_fields(l)[0]) for l in s.out.lines[1:]]
        self.assertGreaterEqual(len(times), 1)
        self.assertEqual(times[0], 0.0)
        self.assertEqual(times, sorted(times))
        self.assertIn("line 201: expected 9 columns", s.err.text())
        self.assertIn("200 samples in, ", s.err.text())
        self.assertIn("1 lines skipped", s.err.text())


class Options(TempDir):
    def test_bad_options_are_refused(self):
        cases = [
            (["--baud", "123"], "--baud: 123 is not one of"),
            (["--baud", "1e10"], "--baud: '1e10' is not a whole number"),
            (["--udp", "127.0.0.1:70000"], "--udp: port '70000' is not 1 to 65535"),
            (["--udp", ":4242"], "--udp: no host"),
            (["--csv", "out.csv"], "--csv: only '-'"),
            (["--mode", "12345"], "--mode: 12345 is not one of"),
            (["--gain", "100"], "--gain: '100' is out of range (0 to 1)"),
            (["--rate", "1e-9"], "--rate: '1e-9' is out of range"),
            (["--max-gap", "0"], "--max-gap: '0' is out of range"),
        ]
        for args, message in cases:
            with self.subTest(" ".join(args)):
                r = subprocess.run([STREAM, *args], capture_output=True, text=True, timeout=TIMEOUT,
                                   stdin=subprocess.DEVNULL)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)

    def test_missing_serial_port_is_an_error(self):
        r = subprocess.run([STREAM, "--serial", os.path.join(self.dir, "none")], capture_output=True, text=True,
                           timeout=TIMEOUT, stdin=subprocess.DEVNULL)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot open", r.stderr)


if __name__ == "__main__":
    if not BIN or not RECORDING:
        sys.exit("RIG_BIN and RIG_RECORDING must be set")
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
