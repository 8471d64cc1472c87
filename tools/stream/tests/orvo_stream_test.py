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
import pty
import re
import select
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
    # No --defaults: both programs start from the same settings.
    r = subprocess.run([REPLAY, "--quiet", *SIGNS, *extra, path, "-"], capture_output=True, text=True,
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


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ""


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


    def test_board_ending_lines_with_cr_only_gives_the_same(self):
        lines = recording_lines()[:1001]
        path = os.path.join(self.dir, "part.csv")
        with open(path, "w") as f:
            f.write("".join(lines))
        s = Stream(SIGNS)
        s.feed("".join(l.replace("\n", "\r") for l in lines))
        self.assertEqual(s.end(), 0)
        self.assertEqual(s.out.text(), "".join(replay(path)))
        self.assertIn("1000 samples in, ", s.err.text())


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

    def test_messages_escape_the_bytes_of_a_bad_line(self):
        good = recording_lines()[:20]
        s = Stream(SIGNS)
        s.feed("".join(good) + "0.2,\x1b[2J\x00,0,0,0,0,-1,20,0,40\n")
        self.assertEqual(s.end(), 0)
        self.assertIn("line 21: column 2 (gyroscope x): '\\x1b[2J\\x00' is not a finite number (skipped)",
                      s.err.text())
        self.assertNotIn("\x1b", s.err.text())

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


class ClockBursts(TempDir):
    """--clock: a turn keeps its angle however the lines are grouped on the way."""

    RATE = 100.0  # the recording's rows per second
    OPTIONS = ["--options", "4"]  # the gyroscope alone: timing errors stay in the angle

    def slice(self):
        # 14 s to 17 s of the recording: a roll of about 65 degrees.
        return [l for l in recording_lines()[1:] if 14.0 <= float(l.split(",")[0]) < 17.0]

    def final_roll(self, groups):
        """Roll at the end, the lines without their time sent in groups of
        the given size at the recording's pace."""
        lines = [l.split(",", 1)[1] for l in self.slice()]
        s = Stream(["--clock", *SIGNS, *self.OPTIONS])
        start = time.monotonic()
        for i in range(0, len(lines), groups):
            delay = start + i / self.RATE - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            s.feed("".join(lines[i:i + groups]))
        self.assertEqual(s.end(), 0, s.err.text())
        return float(csv_fields(s.out.lines[-1])[1])

    def test_a_turn_keeps_its_angle_whatever_the_grouping(self):
        path = os.path.join(self.dir, "slice.csv")
        with open(path, "w") as f:
            f.write("".join(self.slice()))
        want = float(csv_fields(replay(path, self.OPTIONS)[-1])[1])
        self.assertGreater(abs(want), 50.0)
        for groups in (1, 25, 300):  # 300: everything in one read
            with self.subTest(groups=groups):
                self.assertLess(abs(self.final_roll(groups) - want), 3.0)

    def test_lines_without_time_and_without_clock_get_a_hint(self):
        s = Stream([])
        s.feed("".join(l.split(",", 1)[1] for l in self.slice()[:3]))
        self.assertEqual(s.end(), 0)
        for line in (1, 2, 3):
            self.assertRegex(s.err.text(), r"line %d: expected 10 columns \(.*\), found 9 .*"
                             r"\(lines without the time column need --clock\) \(skipped\)" % line)


class Descriptors(TempDir):
    """Closed standard descriptors, read errors, a reader that stops, a
    terminal held by the shell: the stream neither hangs nor stops."""

    def test_closed_descriptor_or_read_error_ends_with_a_message(self):
        cases = [
            ("exec \"$0\" <&-", "error: standard input is closed"),
            ("exec \"$0\" >&-", "error: standard output is closed"),
            ("exec \"$0\" < \"$1\"", "error: cannot read standard input: Is a directory"),
        ]
        for script, text in cases:
            with self.subTest(script):
                r = subprocess.run(["sh", "-c", script, STREAM, self.dir], capture_output=True, text=True,
                                   timeout=TIMEOUT)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(text, r.stderr)
        # Without standard input a serial port is still read (and no commands).
        r = subprocess.run(["sh", "-c", "exec \"$0\" --serial \"$1\" <&-", STREAM, os.path.join(self.dir, "none")],
                           capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot open", r.stderr)

    def test_reader_that_stops_reading_holds_up_neither_udp_nor_signals(self):
        lines = recording_lines()[:6001]
        times = [float(l.split(",")[0]) for l in lines[1:]]
        counts = grid_counts(times)
        udp = UdpListener()
        r, w = os.pipe()  # never read while the stream runs
        p = subprocess.Popen([STREAM, *SIGNS, "--udp", "127.0.0.1:%d" % udp.port], stdin=subprocess.PIPE, stdout=w,
                             stderr=subprocess.PIPE, text=True)
        os.close(w)
        err = Collector(p.stderr)
        try:
            for i in range(0, len(times), 100):
                p.stdin.write("".join(lines[i + 1:i + 101] if i else lines[:101]))
                p.stdin.flush()
                n = counts[min(i + 100, len(times)) - 1]
                wait_until(lambda: len(udp.datagrams) >= n, "%d datagrams" % n)
            p.send_signal(signal.SIGTERM)
            self.assertEqual(p.wait(TIMEOUT), 0)
        finally:
            if p.poll() is None:
                p.kill()
            p.stdin.close()
            udp.close()
        err.join()
        got = b""
        while True:
            chunk = os.read(r, 1 << 16)
            if not chunk:
                break
            got += chunk
        os.close(r)
        m = re.search(r"6000 samples in, (\d+) samples out, 0 lines skipped, (\d+) CSV lines dropped", err.text())
        self.assertIsNotNone(m, err.text())
        self.assertEqual(int(m.group(1)), counts[-1])
        self.assertIn("standard output does not keep up", err.text())
        # Every line is either in the pipe whole or counted.
        self.assertEqual(got.count(b"\n") + int(m.group(2)), 1 + counts[-1])

    def test_replayed_file_waits_for_its_reader_but_not_past_a_signal(self):
        for read_it in (True, False):
            with self.subTest(read_it=read_it):
                r, w = os.pipe()
                with open(RECORDING) as f:
                    p = subprocess.Popen([STREAM, *SIGNS], stdin=f, stdout=w, stderr=subprocess.PIPE, text=True)
                self.addCleanup(p.kill)
                os.close(w)
                time.sleep(0.3)  # the reader is away: the stream is held up
                if read_it:
                    with os.fdopen(r) as out:
                        text = out.read()
                    _, err = p.communicate(timeout=TIMEOUT)
                    self.assertEqual(p.returncode, 0, err)
                    self.assertEqual(text, "".join(replay(RECORDING)))
                    self.assertNotIn("dropped", err)
                else:
                    p.send_signal(signal.SIGTERM)
                    _, err = p.communicate(timeout=TIMEOUT)
                    os.close(r)
                    self.assertEqual(p.returncode, 0, err)
                    self.assertRegex(err, r"\d+ samples in, \d+ samples out")

    def test_started_in_the_background_it_leaves_the_terminal_alone(self):
        board, port = os.openpty()
        self.addCleanup(os.close, board)
        self.addCleanup(os.close, port)
        err_path = os.path.join(self.dir, "err")
        pid, tty = pty.fork()
        if pid == 0:
            os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"],
                      {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "PS1": "$ ", "TERM": "dumb"})
        seen = [b""]

        def typed(text):
            os.write(tty, text.encode())

        def shell_prints(pattern):
            deadline = time.monotonic() + TIMEOUT
            while not re.search(pattern, seen[0]):
                if time.monotonic() > deadline:
                    raise AssertionError("timed out waiting for %r; have %r" % (pattern, seen[0]))
                if select.select([tty], [], [], 0.1)[0]:
                    seen[0] += os.read(tty, 4096)
            return re.search(pattern, seen[0])

        def state(stream_pid):
            try:
                with open("/proc/%d/stat" % stream_pid) as f:
                    return f.read().rsplit(")", 1)[1].split()[0]
            except (FileNotFoundError, ProcessLookupError):  # gone before or while reading
                return "gone"

        stream_pid = None
        try:
            typed("%s --serial %s --csv - 2>%s & echo PID=$!\n" % (STREAM, os.ttyname(port), err_path))
            stream_pid = int(shell_prints(rb"PID=(\d+)").group(1))
            wait_until(lambda: "reading" in read_text(err_path), "the port open")
            # Typed while a foreground command runs, the line waits on the
            # terminal for the shell; the stream must not try to read it.
            typed("sleep 1\n")
            typed("echo $((6 * 7))\n")
            shell_prints(rb"\n42\r?\n")
            self.assertNotEqual(state(stream_pid), "T")
            os.kill(stream_pid, signal.SIGINT)
            wait_until(lambda: state(stream_pid) in ("Z", "gone"), "the stream to end on SIGINT")
            self.assertIn("0 samples in, 0 samples out", read_text(err_path))
        finally:
            # The shell would not exit with a stopped job: it and the stream go.
            if stream_pid and state(stream_pid) not in ("Z", "gone"):
                os.kill(stream_pid, signal.SIGKILL)
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(tty)


class Options(TempDir):
    def test_bad_options_are_refused(self):
        cases = [
            (["--baud", "123"], "--baud: '123' is out of range (300 to 4000000)"),
            (["--baud", "4000001"], "--baud: '4000001' is out of range (300 to 4000000)"),
            (["--baud", "250000"], "--baud: 250000 is not one of 300, 600, 1200,"),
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

    def test_output_that_is_the_input_is_refused(self):
        path = os.path.join(self.dir, "rec.csv")
        text = "".join(recording_lines()[:200])
        for mode in ("a", "r+"):  # >> rec.csv, 1<> rec.csv
            with self.subTest(mode):
                with open(path, "w") as f:
                    f.write(text)
                with open(path) as stdin, open(path, mode) as stdout:
                    r = subprocess.run([STREAM, *SIGNS], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                       text=True, timeout=TIMEOUT)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("standard input and standard output are the same file", r.stderr)
                with open(path) as f:
                    self.assertEqual(f.read(), text)

    def test_baud_range_is_the_headset_settings_range(self):
        self.assertIn("300 to 4000000 in the standard steps", subprocess.run(
            [STREAM, "--help"], capture_output=True, text=True, timeout=TIMEOUT).stdout)
        board, port = os.openpty()
        try:
            for baud in ("300", "4000000"):
                with self.subTest(baud):
                    s = Stream(["--serial", os.ttyname(port), "--baud", baud, "--csv", "-"], stdin=subprocess.DEVNULL)
                    s.wait_err("at %s baud" % baud)
                    self.assertEqual(s.end(signal.SIGTERM), 0)
        finally:
            os.close(board)
            os.close(port)

    def test_missing_serial_port_is_an_error(self):
        r = subprocess.run([STREAM, "--serial", os.path.join(self.dir, "none")], capture_output=True, text=True,
                           timeout=TIMEOUT, stdin=subprocess.DEVNULL)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot open", r.stderr)


if __name__ == "__main__":
    if not BIN or not RECORDING:
        sys.exit("RIG_BIN and RIG_RECORDING must be set")
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
