"""orvo_stream.exe under Wine against the Linux build's orvo_stream: COM1 a
pty (made by socat) fed with the shipped recording, the CSV and the UDP pose
datagrams received here equal to the Linux build's on the same input with
the same options (the CSV byte for byte, the datagrams' doubles but for the
last bits where the C runtimes' trigonometric functions differ), "recenter"
typed on standard input, Ctrl-C (SIGINT, which Wine turns into the console
event) ending it with the summary; a file and a pipe on standard input;
--help and --version; empty input and a single line ending with 0 every time.

Deterministic on a loaded machine: the recording goes in chunks and each
chunk's output is awaited (generous time-outs, no timing assertions).

Run: /usr/bin/python3 stream_wine_test.py [TestCaseName] with STREAM_EXE,
WINE_RUN, LINUX_STREAM, RECORDING and COM1_PTY set, in the prefix whose COM1
leads to COM1_PTY (WINEPREFIX)."""
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

EXE = os.environ.get("STREAM_EXE", "")
WINE_RUN = os.environ.get("WINE_RUN", "")
LINUX = os.environ.get("LINUX_STREAM", "")
RECORDING = os.environ.get("RECORDING", "")
PTY = os.environ.get("COM1_PTY", "")
TIMEOUT = 240
OPTIONS = ["--signs", "1,-1,-1"]


def recording_bytes(rows):
    """The header and the first `rows` rows, as a board prints them (a line
    end first: the reader drops what precedes one)."""
    with open(RECORDING, "rb") as f:
        lines = f.read().splitlines(keepends=True)
    return b"\n" + b"".join(lines[: rows + 1])


class Collector:
    """Reads a pipe in the background; the bytes so far."""

    def __init__(self, pipe):
        self.data = b""
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._run, args=(pipe,), daemon=True)
        self.thread.start()

    def _run(self, pipe):
        while True:
            chunk = pipe.read1(65536) if hasattr(pipe, "read1") else pipe.read(65536)
            if not chunk:
                return
            with self.lock:
                self.data += chunk

    def get(self):
        with self.lock:
            return self.data

    def wait_for(self, done, what, process):
        deadline = time.monotonic() + TIMEOUT
        while not done(self.get()):
            if process.poll() is not None:
                time.sleep(0.5)
                if done(self.get()):
                    return
                raise AssertionError(f"the stream ended (code {process.returncode}) before {what}")
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what} within {TIMEOUT} s; got {self.get()[-500:]!r}")
            time.sleep(0.05)


class Datagrams:
    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.got = []
        self.stop = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stop:
            try:
                self.got.append(self.sock.recv(1024))
            except socket.timeout:
                pass

    def close(self):
        time.sleep(0.5)
        self.stop = True
        self.thread.join()
        self.sock.close()
        return self.got


def lines(data):
    return data.count(b"\n")


def linux_reference(chunks, extra=(), between=None):
    """The Linux build on the chunks piped in one by one (a live stream),
    each one's output awaited; between(process) runs after the first."""
    dgrams = Datagrams()
    p = subprocess.Popen([LINUX, *OPTIONS, "--udp", f"127.0.0.1:{dgrams.port}", *extra],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = Collector(p.stdout), Collector(p.stderr)
    for i, chunk in enumerate(chunks):
        p.stdin.write(chunk)
        p.stdin.flush()
        settle(out)
        if i == 0 and between:
            between(p, err)
    p.stdin.close()
    p.wait(timeout=TIMEOUT)
    return out.get(), err.get(), dgrams.close()


def settle(collector, quiet_s=1.5):
    """Waits until the output has not grown for quiet_s."""
    last, since = None, time.monotonic()
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        now = collector.get()
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since > quiet_s:
            return
        time.sleep(0.05)


def feed(socat, chunk):
    """Writes to socat in the background: it takes nothing until the pty
    is opened, and a test that waits for output then fails by its time-out."""
    def write():
        try:
            socat.stdin.write(chunk)
            socat.stdin.flush()
        except (BrokenPipeError, ValueError):
            pass
    threading.Thread(target=write, daemon=True).start()


def wine(args, **kw):
    return subprocess.Popen([WINE_RUN, EXE, *args], **kw)


class SerialPort(unittest.TestCase):
    def assert_same_poses(self, got, expected):
        """The datagrams in order, each 48 bytes; every double equal but for
        the last bits that the C runtimes' trigonometric functions may differ
        in, grown by the re-centring's rotations: within 1e-9 degrees (the
        CSV, at four decimals, is equal byte for byte)."""
        self.assertEqual(len(got), len(expected))
        worst, differing = 0, 0
        for i, (g, e) in enumerate(zip(got, expected)):
            self.assertEqual(len(g), 48, i)
            if g == e:
                continue
            differing += 1
            for k, (a, b) in enumerate(zip(struct.unpack("<6d", g), struct.unpack("<6d", e))):
                worst = max(worst, abs(a - b))
                self.assertLessEqual(abs(a - b), 1e-9, f"datagram {i} value {k}: {a!r} against {b!r}")
        print(f"{len(got)} datagrams, {len(got) - differing} bit for bit equal, "
              f"the others within {worst:.3g} degrees", file=sys.stderr)

    def test_com1_gives_the_linux_output_recenter_and_ctrl_c_summary(self):
        data = recording_bytes(4000)
        cut = data.index(b"\n", len(data) // 2) + 1
        chunks = [data[:cut], data[cut:]]
        exp_out, exp_err, exp_dgrams = linux_reference(
            chunks, between=lambda p, err: (p.send_signal(signal.SIGUSR1),
                                            err.wait_for(lambda d: b"re-centred" in d, "re-centring", p)))
        self.assertGreater(lines(exp_out), 4000)
        self.assertEqual(len(exp_dgrams), lines(exp_out) - 1)

        if os.path.lexists(PTY):
            os.unlink(PTY)
        socat = subprocess.Popen(["socat", "-u", "STDIN", f"PTY,link={PTY},raw,echo=0,wait-slave"],
                                 stdin=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 30
            while not os.path.lexists(PTY):
                self.assertLess(time.monotonic(), deadline, "socat made no pty")
                time.sleep(0.05)
            dgrams = Datagrams()
            p = wine(["--serial", "COM1", *OPTIONS, "--udp", f"127.0.0.1:{dgrams.port}"],
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            out, err = Collector(p.stdout), Collector(p.stderr)
            try:
                err.wait_for(lambda d: b"reading COM1 at 115200 baud" in d, "the port's opening", p)
                first_rows = exp_out[: exp_out.index(b"\n") + 1]
                # The Linux output up to the re-centring: as many lines as it had then.
                mark = exp_err.split(b"re-centred after sample ")[1].split(b"\n")[0]
                before = int(mark)
                feed(socat, chunks[0])
                out.wait_for(lambda d: lines(d) >= before + 1, f"{before} samples", p)
                settle(out)
                self.assertTrue(out.get().startswith(first_rows))
                p.stdin.write(b"recenter\r\n")
                p.stdin.flush()
                err.wait_for(lambda d: b"re-centred after sample" in d, "the re-centring", p)
                feed(socat, chunks[1])
                out.wait_for(lambda d: lines(d) >= lines(exp_out), f"{lines(exp_out)} lines", p)
                settle(out)
                p.send_signal(signal.SIGINT)
                code = p.wait(timeout=TIMEOUT)
            finally:
                if p.poll() is None:
                    p.kill()
                    p.wait()
            got_dgrams = dgrams.close()
            out.thread.join(10)
            err.thread.join(10)
        finally:
            # SIGTERM: socat removes its link.
            socat.terminate()
            try:
                socat.wait(timeout=10)
            except subprocess.TimeoutExpired:
                socat.kill()
                socat.wait()
            if os.path.lexists(PTY):
                os.unlink(PTY)
        self.assertEqual(code, 0, err.get())
        self.assertEqual(out.get(), exp_out)
        self.assert_same_poses(got_dgrams, exp_dgrams)
        summary = exp_err.strip().splitlines()[-1]
        self.assertEqual(err.get().strip().splitlines()[-1], summary)
        self.assertIn(f"re-centred after sample {before}".encode(), err.get())


class StandardInput(unittest.TestCase):
    def test_a_file_gives_the_linux_output(self):
        data = recording_bytes(3000)
        with tempfile.NamedTemporaryFile() as f:
            f.write(data)
            f.flush()
            with open(f.name, "rb") as inp:
                exp = subprocess.run([LINUX, *OPTIONS], stdin=inp, capture_output=True, timeout=TIMEOUT)
            with open(f.name, "rb") as inp:
                got = subprocess.run([WINE_RUN, EXE, *OPTIONS], stdin=inp, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(got.stdout, exp.stdout)
        self.assertEqual(got.stderr, exp.stderr)

    def test_a_pipe_with_bad_lines_skips_and_counts_them_as_on_linux(self):
        data = recording_bytes(1500).replace(b"\n0.5", b"\n0.5,x", 1) + b"1e9,oops\n"
        exp = subprocess.run([LINUX, *OPTIONS], input=data, capture_output=True, timeout=TIMEOUT)
        self.assertIn(b"2 lines skipped", exp.stderr)
        got = subprocess.run([WINE_RUN, EXE, *OPTIONS], input=data, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(got.stdout, exp.stdout)
        self.assertEqual(got.stderr, exp.stderr)


    def test_a_reader_that_stops_reading_holds_up_neither_the_stream_nor_udp(self):
        data = recording_bytes(8000)
        exp_out, _, exp_dgrams = linux_reference([data])
        dgrams = Datagrams()
        # Standard output a pipe that is never read.
        p = wine([*OPTIONS, "--udp", f"127.0.0.1:{dgrams.port}"], stdin=subprocess.PIPE,
                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        err = Collector(p.stderr)
        try:
            p.stdin.write(data)
            p.stdin.close()
            code = p.wait(timeout=TIMEOUT)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        got = dgrams.close()
        err.thread.join(10)
        p.stdout.close()
        self.assertEqual(code, 0, err.get())
        self.assertEqual(len(got), len(exp_dgrams))
        summary = err.get().strip().splitlines()[-1].decode()
        self.assertRegex(summary, r"^orvo_stream: 8000 samples in, \d+ samples out, 0 lines skipped, \d+ CSV lines dropped$")
        self.assertIn(f"{len(exp_dgrams)} samples out", summary)
        self.assertIn(b"standard output does not keep up", err.get())
        dropped = int(summary.split(", ")[-1].split()[0])
        # At most the bound and a pipe's buffer went out.
        self.assertGreater(dropped, lines(exp_out) - 1 - (256 + 128) * 1024 // 80)


class Ending(unittest.TestCase):
    """The end of the input ends the program with 0 every time: its reading
    and writing threads end before it exits, repeated runs catch a race."""
    RUNS = 10

    def test_empty_input_and_one_line_end_with_0_each_time(self):
        for name, data in (("empty input", b""), ("one line", recording_bytes(1))):
            exp = subprocess.run([LINUX, *OPTIONS], input=data, capture_output=True, timeout=TIMEOUT)
            self.assertRegex(exp.stderr, rb"orvo_stream: [01] samples in")
            print(f"{name}: {self.RUNS} runs under Wine, each within {TIMEOUT} s", file=sys.stderr)
            codes = []
            for _ in range(self.RUNS):
                got = subprocess.run([WINE_RUN, EXE, *OPTIONS], input=data, capture_output=True, timeout=TIMEOUT)
                codes.append(got.returncode)
                self.assertEqual((got.stdout, got.stderr), (exp.stdout, exp.stderr), name)
            self.assertEqual(codes, [0] * self.RUNS, name)


class CommandLine(unittest.TestCase):
    def test_a_32_bit_console_program_with_its_runtime_built_in(self):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pe"))
        import pe_names

        image = pe_names.read(EXE)
        self.assertEqual((image.format, image.subsystem), ("pei-i386", 3))
        # System DLLs only: no libstdc++, libgcc or winpthread beside it.
        self.assertEqual(sorted({d.lower() for d in image.dlls}), ["kernel32.dll", "msvcrt.dll", "ws2_32.dll"])

    def run_exe(self, *args):
        return subprocess.run([WINE_RUN, EXE, *args], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT)

    def test_version_and_help(self):
        linux_version = subprocess.run([LINUX, "--version"], capture_output=True).stdout
        got = self.run_exe("--version")
        self.assertEqual((got.returncode, got.stdout), (0, linux_version))
        linux_help = subprocess.run([LINUX, "--help"], capture_output=True).stdout
        got = self.run_exe("--help")
        self.assertEqual(got.returncode, 0)
        self.assertIn(b"Ctrl-C", got.stdout)
        self.assertIn(b"--serial PORT", got.stdout)
        self.assertNotIn(b"SIGUSR1", got.stdout)
        # The options after the port's are the same, word for word.
        self.assertEqual(got.stdout[got.stdout.index(b"  --baud N"):], linux_help[linux_help.index(b"  --baud N"):])
        # The shared start.
        self.assertEqual(got.stdout[:got.stdout.index(b"skipped;")], linux_help[:linux_help.index(b"skipped;")])

    def test_bad_options_and_a_missing_port_are_refused_as_on_linux(self):
        for args in (["--baud", "1234"], ["--udp", "host:0"], ["--csv", "x"], ["--nonsense"]):
            exp = subprocess.run([LINUX, *args], stdin=subprocess.DEVNULL, capture_output=True)
            got = self.run_exe(*args)
            self.assertEqual((got.returncode, got.stderr), (exp.returncode, exp.stderr), args)
            self.assertEqual(got.returncode, 2)
        got = self.run_exe("--serial", "COM9")
        self.assertEqual(got.returncode, 1)
        self.assertIn(b"cannot open COM9", got.stderr)


if __name__ == "__main__":
    for name in ("STREAM_EXE", "WINE_RUN", "LINUX_STREAM", "RECORDING", "COM1_PTY"):
        if not os.environ.get(name):
            sys.exit(f"{name} is not set")
    unittest.main()
