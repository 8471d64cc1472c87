"""The Python package against the library and orvo_replay.

Run with Debian's Python and python3-numpy, the installed package first on
the path:
    test_orvomath.py PACKAGE_DIR LIBRARY CALLER_LIBRARY ORVO_REPLAY RECORD_LAYOUT OTHER_VERSION_LIBRARY
                     NO_EXPORTS_LIBRARY OTHER_CALLER_VERSION NO_EXPORTS_CALLER DATA.csv VERSION WORK_DIR
The caller library is the default ($ORVOCALLER_LIBRARY) for every test.
"""

import copy
import ctypes
import io
import math
import os
import pickle
import shutil
import subprocess
import sys
import unittest

ARGS = sys.argv[1:13]
del sys.argv[1:13]
(PACKAGE_DIR, LIBRARY, CALLER_LIBRARY, ORVO_REPLAY, RECORD_LAYOUT, OTHER_VERSION, NO_EXPORTS, OTHER_CALLER_VERSION,
 NO_EXPORTS_CALLER, DATA, VERSION, WORK) = ARGS
sys.path.insert(0, PACKAGE_DIR)
os.environ.pop("ORVOMATH_LIBRARY", None)
os.environ["ORVOCALLER_LIBRARY"] = CALLER_LIBRARY

import numpy  # noqa: E402

import orvomath  # noqa: E402

KINDS = {
    ctypes.c_double: "double",
    ctypes.c_int32: "int32",
    ctypes.c_uint32: "uint32",
    ctypes.c_int8: "int8",
    ctypes.c_uint8: "uint8",
}


def python_layout():
    """NAME OFFSET SIZE KIND lines of the ctypes record, as record_layout prints them."""
    lines = []

    def walk(structure, base, prefix):
        for name, ctype in structure._fields_:
            field = getattr(structure, name)
            if name == "gyro_axis" and prefix == "":
                block = ctype._type_
                for k in range(ctype._length_):
                    walk(block, base + field.offset + k * ctypes.sizeof(block), "gyro_axis[%d]." % k)
                continue
            element = ctype._type_ if issubclass(ctype, ctypes.Array) else ctype
            kind = "reserved" if name.startswith("reserved_") else KINDS[element]
            lines.append("%s%s %d %d %s" % (prefix, name, base + field.offset, field.size, kind))

    walk(orvomath.TrackerState, 0, "")
    lines.append("sizeof %d" % ctypes.sizeof(orvomath.TrackerState))
    return lines


def run_replay(args, name):
    out = os.path.join(WORK, name)
    subprocess.run([ORVO_REPLAY, "--quiet"] + args + [DATA, out], check=True)
    with open(out, "rb") as f:
        return f.read()


def csv_bytes(result):
    buf = io.StringIO(newline="")
    result.to_csv(buf)
    return buf.getvalue().encode("ascii")


class RecordLayout(unittest.TestCase):
    def test_every_field_at_the_headers_offset(self):
        header = subprocess.run([RECORD_LAYOUT], check=True, capture_output=True, text=True).stdout.splitlines()
        self.assertGreater(len(header), 100)
        ours = python_layout()
        for want, got in zip(header, ours):
            self.assertEqual(got, want)
        self.assertEqual(len(ours), len(header))

    def test_versions(self):
        self.assertEqual(orvomath.__version__, VERSION)
        self.assertEqual(orvomath.ABI_MAJOR, int(VERSION.split(".")[0]))


class SameAsOrvoReplay(unittest.TestCase):
    """The binding's replay writes orvo_replay's bytes on the shipped recording."""

    @classmethod
    def setUpClass(cls):
        cls.log = orvomath.read_log(DATA)

    # Each names its defaults on the command line; the first leaves
    # replay() at its own: those of orvo_stream, the live tracker.
    CASES = [
        ("replay's defaults are the live tracker's", ["--defaults", "real", "--signs", "1,-1,-1"],
         {"signs": (1, -1, -1)}),
        ("exact defaults", ["--defaults", "exact", "--signs", "1,-1,-1"], {"defaults": "exact", "signs": (1, -1, -1)}),
        (
            "scale, rate, mode 223",
            ["--defaults", "exact", "--timing", "scale", "--rate", "100", "--signs", "1,-1,-1", "--mode", "223",
             "--options", "7", "--inclination", "69.5"],
            {"defaults": "exact", "timing": "scale", "rate_hz": 100, "signs": (1, -1, -1), "mode_code": 223,
             "calc_options": 7, "mag_inclination_deg": 69.5, "use_time": False},
        ),
        ("real-sensor defaults", ["--defaults", "real", "--signs", "1,-1,-1", "--mag-delay", "0.065"],
         {"defaults": "real", "signs": (1, -1, -1), "mag_delay": 0.065}),
        (
            "dead band, gain, per-sensor signs, no alignment",
            ["--defaults", "exact", "--gyro-signs", "1,-1,-1", "--acc-signs", "1,-1,-1", "--mag-signs", "-1,1,-1",
             "--deadband", "2", "--gain", "0.2", "--align", "0", "--mode", "511"],
            {"defaults": "exact", "gyro_signs": (1, -1, -1), "acc_signs": (1, -1, -1), "mag_signs": (-1, 1, -1),
             "gyro_deadband": 2, "comp_gain": 0.2, "align_samples": 0, "mode_code": 511},
        ),
    ]

    def test_replay_bytes(self):
        time, gyro, acc, mag = self.log
        for i, (what, cli, kwargs) in enumerate(self.CASES):
            with self.subTest(what):
                kwargs = dict(kwargs)
                t = time if kwargs.pop("use_time", True) else None
                expected = run_replay(cli, "replay_%d.csv" % i)
                result = orvomath.replay(t, gyro, acc, mag, library=LIBRARY, **kwargs)
                self.assertEqual(len(result.time), expected.count(b"\n") - 1)
                self.assertEqual(csv_bytes(result), expected)

    def test_tracker_update_row_by_row(self):
        # orvo_replay --timing scale --rate 125: one library sample per row,
        # the trapezoid rate, the period scaled to the row's interval.
        expected = run_replay(["--defaults", "exact", "--timing", "scale", "--rate", "125", "--signs", "1,-1,-1",
                               "--mode", "511"], "update.csv")
        time, gyro, acc, mag = self.log
        signs = numpy.array([1.0, -1.0, -1.0])
        gyro, acc, mag = gyro * signs, acc * signs, mag * signs
        rows = []
        with orvomath.Tracker(library=LIBRARY, defaults="exact", mode_code=511) as tracker:
            for i in range(len(gyro)):
                t = i / 125.0
                if i == 0:
                    att = tracker.update(gyro[0], acc[0], mag[0])
                else:
                    rate = [0.5 * (gyro[i - 1][k] + gyro[i][k]) for k in range(3)]
                    att = tracker.update(rate, acc[i].tolist(), mag[i].tolist(), (t - (i - 1) / 125.0) * 125.0)
                rows.append((t, att, tracker.gyro_bias_dps))
            samples = tracker.samples
        result = orvomath.ReplayResult(
            time=numpy.array([r[0] for r in rows]),
            roll=numpy.array([r[1].roll for r in rows]),
            pitch=numpy.array([r[1].pitch for r in rows]),
            yaw=numpy.array([r[1].yaw for r in rows]),
            heading_abs=numpy.array([r[1].heading_abs for r in rows]),
            loc_acc=numpy.array([r[1][4:7] for r in rows]),
            gyro_bias_dps=numpy.array([r[2] for r in rows]),
            rows=len(rows),
            restarts=0,
        )
        self.assertEqual(csv_bytes(result), expected)
        self.assertEqual(samples, len(gyro))


class LibraryErrors(unittest.TestCase):
    def test_bad_libraries(self):
        text_file = os.path.join(WORK, "not_a_library.so")
        with open(text_file, "w") as f:
            f.write("not a library\n")
        copy_dir = os.path.join(WORK, "copy")
        os.makedirs(copy_dir, exist_ok=True)
        copy = os.path.join(copy_dir, "liborvomath.so.1")
        shutil.copyfile(LIBRARY, copy)
        import _ctypes  # another shared object

        cases = [
            ("missing file", {"library": os.path.join(WORK, "missing", "liborvomath.so.1")}, "no Orvomath library at"),
            ("not a shared library", {"library": text_file}, "is not an ELF shared library"),
            ("another version", {"library": OTHER_VERSION}, "liborvomath.so.2, this package binds liborvomath.so.1"),
            ("the SONAME without the exports", {"library": NO_EXPORTS},
             "has no export All_Calc_Orvo: not an Orvomath library"),
            ("not the caller's Orvomath", {"library": copy}, "runs on the Orvomath library .*, not on .*copy"),
            ("missing caller", {"caller_library": os.path.join(WORK, "missing", "liborvocaller.so.1")},
             "no Orvomath caller library at"),
            ("caller not a shared library", {"caller_library": text_file}, "is not an ELF shared library"),
            ("caller of another version", {"caller_library": OTHER_CALLER_VERSION},
             "liborvocaller.so.2, this package binds liborvocaller.so.1"),
            ("caller without the exports", {"caller_library": NO_EXPORTS_CALLER},
             "has no export orvo_caller_.*: not an Orvomath caller library"),
            ("Orvomath named as the caller", {"caller_library": LIBRARY},
             "liborvomath.so.1, this package binds liborvocaller.so.1"),
        ]
        if _ctypes.__file__.endswith(".so"):
            cases.append(("another library", {"library": _ctypes.__file__},
                          "is a library without a SONAME, this package binds"))
        for what, kwargs, message in cases:
            with self.subTest(what):
                with self.assertRaisesRegex(orvomath.LibraryError, message) as caught:
                    orvomath.Tracker(**kwargs)
                self.assertIsInstance(caught.exception, OSError)
                with self.assertRaisesRegex(orvomath.LibraryError, message):
                    orvomath.replay(None, numpy.zeros((3, 3)), numpy.zeros((3, 3)), numpy.zeros((3, 3)), rate_hz=100,
                                    **kwargs)

    def test_environment_names_the_libraries(self):
        os.environ["ORVOMATH_LIBRARY"] = OTHER_VERSION
        try:
            with self.assertRaisesRegex(orvomath.LibraryError, "liborvomath.so.2"):
                orvomath.Library()
            os.environ["ORVOMATH_LIBRARY"] = LIBRARY
            lib = orvomath.Library()
            self.assertEqual(lib.soname, "liborvomath.so.1")
            self.assertEqual(os.path.realpath(lib.path), os.path.realpath(LIBRARY))
        finally:
            del os.environ["ORVOMATH_LIBRARY"]
        os.environ["ORVOCALLER_LIBRARY"] = OTHER_CALLER_VERSION
        try:
            with self.assertRaisesRegex(orvomath.LibraryError, "liborvocaller.so.2"):
                orvomath.CallerLibrary()
        finally:
            os.environ["ORVOCALLER_LIBRARY"] = CALLER_LIBRARY
        caller = orvomath.CallerLibrary()
        self.assertEqual(os.path.realpath(caller.path), os.path.realpath(CALLER_LIBRARY))
        # The caller runs on the library it was built with, which Tracker reports.
        t = orvomath.Tracker()
        self.assertEqual(os.path.realpath(t.library.path), os.path.realpath(LIBRARY))
        self.assertEqual(os.path.realpath(t.caller_library.path), os.path.realpath(CALLER_LIBRARY))


class BadInput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        n = 50
        cls.time = numpy.arange(n) / 100.0
        cls.gyro = numpy.zeros((n, 3))
        cls.acc = numpy.tile([0.0, 0.0, -1.0], (n, 1))
        cls.mag = numpy.tile([20.0, 0.0, 40.0], (n, 1))

    def arrays(self, **changes):
        a = {"time": self.time, "gyro": self.gyro, "acc": self.acc, "mag": self.mag}
        a.update(changes)
        return a

    def test_arrays(self):
        nan_gyro = self.gyro.copy()
        nan_gyro[7, 1] = math.nan
        inf_mag = self.mag.copy()
        inf_mag[3, 2] = math.inf
        nan_time = self.time.copy()
        nan_time[4] = math.nan
        back_time = self.time.copy()
        back_time[10] = back_time[9]
        fast = self.gyro.copy()
        fast[2, 0] = 20000.0
        cases = [
            ("gyro (N, 2)", {"gyro": self.gyro[:, :2]}, ValueError, r"gyro: expected shape \(N, 3\), got \(50, 2\)"),
            ("gyro 1-D", {"gyro": self.gyro.ravel()}, ValueError, r"gyro: expected shape \(N, 3\)"),
            ("acc (N, 3, 1)", {"acc": self.acc[:, :, None]}, ValueError, r"acc: expected shape \(N, 3\)"),
            ("mag rows", {"mag": self.mag[:-1]}, ValueError, "mag: 49 rows, the other arrays have 50"),
            ("time 2-D", {"time": self.time[:, None]}, ValueError, r"time: expected shape \(N,\)"),
            ("gyro strings", {"gyro": self.gyro.astype(str)}, TypeError, "gyro: expected real numbers"),
            ("acc complex", {"acc": self.acc.astype(complex)}, TypeError, "acc: expected real numbers"),
            ("mag objects", {"mag": self.mag.astype(object)}, TypeError, "mag: expected real numbers"),
            ("gyro booleans", {"gyro": self.gyro > 0}, TypeError, "gyro: expected real numbers"),
            ("gyro NaN", {"gyro": nan_gyro}, ValueError, "gyro row 7, y is nan"),
            ("mag infinite", {"mag": inf_mag}, ValueError, "mag row 3, z is inf"),
            ("time NaN", {"time": nan_time}, ValueError, "time row 4 is nan"),
            ("time not rising", {"time": back_time}, ValueError, "row 10: time 0.090000 s does not come after"),
            ("gyro beyond its range", {"gyro": fast}, ValueError, r"gyro row 2, x is 20000, beyond \+-10000"),
            ("no rows", {"time": self.time[:0], "gyro": self.gyro[:0], "acc": self.acc[:0], "mag": self.mag[:0]},
             ValueError, "the log has no rows"),
        ]
        for what, changes, error, message in cases:
            with self.subTest(what):
                with self.assertRaisesRegex(error, message):
                    orvomath.replay(library=LIBRARY, **self.arrays(**changes))
        # Integers are numbers.
        r = orvomath.replay(library=LIBRARY, **self.arrays(acc=self.acc.astype(int), mag=self.mag.astype(numpy.int16)))
        self.assertEqual(len(r.time), 62)  # 0 to 0.49 s on the 8 ms grid

    def test_options(self):
        cases = [
            ({"timing": "nearest"}, ValueError, "timing: expected resample or scale, got 'nearest'"),
            ({"time": None, "rate_hz": 0.5}, ValueError, "rate_hz: 0.5 is outside 1 to 10000"),
            ({"max_gap_s": 0}, ValueError, "max_gap_s"),
            ({"signs": (1, 0, 1)}, ValueError, "signs: expected three signs"),
            ({"time": None}, ValueError, "time: needed unless rate_hz"),
            ({"comp_gain": 2.0}, ValueError, "comp_gain: expected a number from 0 to 1, got 2$"),
            ({"gain": "2"}, ValueError, "gain: expected a number from 0 to 1, got '2'"),
            ({"mode_code": 5}, ValueError, "mode_code: expected 222, 223, 511 or 1023, got 5 "),
            ({"gyro_sensitivity": (5, 5)}, ValueError,
             "gyro_sensitivity: expected one or three numbers above 0 and up to 1000, got 5, 5"),
            ({"gyro_sensitivity": 0}, ValueError, "gyro_sensitivity: expected .* above 0 and up to 1000, got 0"),
            ({"calc_options": 16}, ValueError, "calc_options: expected a whole number from 0 to 15, got 16"),
            ({"calc_options": 1.5}, ValueError, "calc_options: expected a whole number from 0 to 15, got 1.5"),
            ({"calc_options": True}, TypeError, "calc_options: expected a number, got True"),
            ({"deadband": "wide"}, ValueError, "deadband: expected one or three numbers from 0 to 100, got 'wide'"),
            ({"comp_gian": 0.1}, TypeError, "unknown setting 'comp_gian'; the settings are: mode, options, gain"),
            ({"filter": "madgwick"}, ValueError, "filter: expected .*orvomath.*, got 'madgwick'"),
            ({"defaults": "approximate"}, ValueError, "defaults: expected exact or real, got 'approximate'"),
            ({"max_gap_s": 1e6}, ValueError, "max_gap_s: 1e.06 is outside above 0 to 86400"),
            ({"acc_signs": (1, -1)}, ValueError, "acc_signs: expected three signs"),
        ]
        for changes, error, message in cases:
            with self.subTest(changes):
                kwargs = self.arrays()
                kwargs.update(changes)
                with self.assertRaisesRegex(error, message):
                    orvomath.replay(library=LIBRARY, **kwargs)

    def test_settings_reach_the_record(self):
        t = orvomath.Tracker(library=LIBRARY, defaults="exact", mode_code=numpy.int64(511),
                             comp_gain=numpy.float32(0.25), gyro_sensitivity=numpy.array([5.0, 5.0, 4.0]),
                             gyro_deadband=3, mag_inclination_deg=-20)
        self.addCleanup(t.close)
        s = t.state
        self.assertEqual((s.mode_code, s.comp_gain, list(s.gyro_sensitivity), list(s.gyro_deadband)),
                         (511, 0.25, [5.0, 5.0, 4.0], [3.0, 3.0, 3.0]))
        self.assertEqual((s.mag_inclination_deg, s.acc_scale_z, s.rate_tolerance_deg), (-20.0, 256.0, 0.5))
        t.update((0, 0, 0), (0, 0, -1), (20, 0, 40))
        self.assertEqual(s.calc_options, 15 & ~4)  # aligning: the gyroscope off for the first samples

    def test_tracker_refuses_bad_readings_and_keeps_its_state(self):
        tracker = orvomath.Tracker(library=LIBRARY, defaults="exact")
        self.addCleanup(tracker.close)
        tracker.update((1, 2, 3), (0, 0, -1), (20, 0, 40))
        before = bytes(tracker.state)
        cases = [
            (((math.nan, 0, 0), (0, 0, -1), (20, 0, 40)), ValueError, "gyro x is nan"),
            (((0, 0, 0), (0, math.inf, -1), (20, 0, 40)), ValueError, "acc y is inf"),
            (((0, 0, 0), (0, 0, -1), (20, 0)), ValueError, r"mag: expected three numbers \(x, y, z\), got 2"),
            (((0, 0, 0), "up", (20, 0, 40)), TypeError, "acc: expected three numbers"),
            (((0, 0, 0), (0, 0, -1), 7.0), TypeError, "mag: expected three numbers"),
            (((0, 0, 0), (0, 0, -200), (20, 0, 40)), ValueError, r"acc z is -200, beyond \+-100"),
        ]
        for args, error, message in cases:
            with self.subTest(message):
                with self.assertRaisesRegex(error, message):
                    tracker.update(*args)
        with self.assertRaisesRegex(ValueError, "period_scale"):
            tracker.update((0, 0, 0), (0, 0, -1), (20, 0, 40), period_scale=0)
        self.assertEqual(bytes(tracker.state), before)
        self.assertEqual(tracker.samples, 1)
        with self.assertRaisesRegex(ValueError, "filter: expected .*orvomath.*, got 'ekf'"):
            orvomath.Tracker(filter="ekf", library=LIBRARY)

    def test_values_that_are_not_what_they_look_like(self):
        # Each refused with the argument's name, never read some other way.
        reading = ((0, 0, 0), (0, 0, -1), (20, 0, 40))
        update_cases = [
            ({"gyro": "123"}, TypeError, r"gyro: expected three numbers \(x, y, z\), got text '123'"),
            ({"gyro": b"123"}, TypeError, r"gyro: expected three numbers \(x, y, z\), got text b'123'"),
            ({"acc": {0, 1, -1}}, TypeError, r"acc: expected three numbers \(x, y, z\), got set"),
            ({"mag": numpy.array([True, False, True])}, TypeError,
             "mag: expected three .*, got an array of dtype bool"),
            ({"gyro": (0, True, 0)}, TypeError, "gyro: expected three .*, got True in"),
            ({"period_scale": "2"}, TypeError, "period_scale: expected a number, got '2'"),
            ({"period_scale": True}, TypeError, "period_scale: expected a number, got True"),
        ]
        with orvomath.Tracker(library=LIBRARY) as tracker:
            for changes, error, message in update_cases:
                with self.subTest(changes):
                    args = dict(zip(("gyro", "acc", "mag"), reading), **changes)
                    with self.assertRaisesRegex(error, message):
                        tracker.update(**args)
            self.assertEqual(tracker.samples, 0)
        setting_cases = [
            ({"gain": "0.1\x005"}, ValueError, r"gain: contains a NUL character"),
            ({"gain\x00x": 0.1}, ValueError, r"setting name 'gain\\x00x': contains a NUL character"),
            ({"filter": "orvomath\x00x"}, ValueError, "filter: contains a NUL character"),
            ({"defaults": "exact\x00"}, ValueError, "defaults: contains a NUL character"),
            ({"gain": b"\x01"}, TypeError, "gain: expected numbers, got text"),
            ({"deadband": {1, 2, 3}}, TypeError, "deadband: expected numbers, got set"),
            ({"deadband": numpy.array([True, True, True])}, TypeError,
             "deadband: expected numbers, got an array of dtype bool"),
            ({"defaults": None}, TypeError, "defaults: expected text, got None"),
        ]
        for changes, error, message in setting_cases:
            with self.subTest(changes):
                with self.assertRaisesRegex(error, message):
                    orvomath.Tracker(library=LIBRARY, **changes)
                with self.assertRaisesRegex(error, message):
                    orvomath.replay(library=LIBRARY, **self.arrays(**changes))
        replay_cases = [
            ({"signs": "111"}, TypeError, "signs: expected three signs, each 1 or -1, got text '111'"),
            ({"mag_signs": {1, -1}}, TypeError, "mag_signs: expected three signs, each 1 or -1, got set"),
            ({"rate_hz": 125}, ValueError, "rate_hz: the log's times are given; pass time=None"),
            ({"time": None, "rate_hz": "125"}, TypeError, "rate_hz: expected a number, got '125'"),
            ({"time": None, "rate_hz": 0}, ValueError, "rate_hz: expected a rate above 0, got 0"),
            ({"max_gap_s": "2"}, TypeError, "max_gap_s: expected a number, got '2'"),
        ]
        for changes, error, message in replay_cases:
            with self.subTest(changes):
                with self.assertRaisesRegex(error, message):
                    orvomath.replay(library=LIBRARY, **self.arrays(**changes))

    def assert_read_log_refuses(self, cases):
        """cases: (file name, bytes, the ValueError's message)."""
        for name, data, message in cases:
            with self.subTest(name):
                path = os.path.join(WORK, name)
                with open(path, "wb") as f:
                    f.write(data)
                with self.assertRaisesRegex(ValueError, message):
                    orvomath.read_log(path)

    def test_read_log_names_the_file_and_line_of_what_is_no_text(self):
        with open(DATA, "rb") as f:
            head = f.read().split(b"\n")[:4]
        text = b"\n".join(head) + b"\n"
        cases = [
            ("utf16.csv", text.decode("ascii").encode("utf-16"), "utf16.csv line 1: a NUL byte: binary data or UTF-16"),
            ("binary.csv", text + b"\x00\x01\x02\xff\n", "binary.csv line 5: a NUL byte"),
            ("latin1.csv", text + b"1.0,caf\xe9\n", r"latin1.csv line 5: not UTF-8 text \(byte 0xe9 at column 8\)"),
        ]
        self.assert_read_log_refuses(cases)
        # A byte-order mark and CR LF ends are still text.
        path = os.path.join(WORK, "bom_crlf.csv")
        with open(path, "wb") as f:
            f.write(b"\xef\xbb\xbf" + text.replace(b"\n", b"\r\n"))
        self.assertEqual(len(orvomath.read_log(path)[0]), len([line for line in head[1:] if line.strip()]))

    def test_read_log_takes_the_lines_orvo_replay_takes(self):
        row = b"0,0,0,0,0,0,-1,20,0,40\n"
        cases = [
            ("header.csv", b"a,b,c,d,e,f,g,h,i,j\n" + row,
             r"header.csv line 1: column 1 \(time\): 'a' is not a finite number \(nor is it a header naming"),
            ("fast.csv", row + b"0.01,20000,0,0,0,0,-1,20,0,40\n",
             r"fast.csv line 2: column 2 \(gyroscope x\): 20000 is beyond \+-10000 deg/s"),
            ("nine.csv", row + b"0,0,0,0,0,-1,20,0,40\n",
             r"nine.csv line 2: expected 10 columns \(time, gyroscope x y z, .*\), found 9$"),
        ]
        self.assert_read_log_refuses(cases)
        # Lines ended by CR alone, after a header that names the columns.
        path = os.path.join(WORK, "cr.csv")
        with open(path, "wb") as f:
            f.write(b"t,gx,gy,gz,ax,ay,az,mx,my,mz\r" + row.replace(b"\n", b"\r") * 3)
        self.assertEqual(len(orvomath.read_log(path)[0]), 3)


class TableAndFilters(unittest.TestCase):
    def test_settings_are_the_callers_table(self):
        settings = orvomath.SETTINGS
        self.assertEqual(settings["gain"].alias, "comp_gain")
        self.assertEqual(settings["gain"].expected, "a number from 0 to 1")
        self.assertEqual(settings["timing"].choices, ("resample", "scale"))
        self.assertIn("orvomath", orvomath.FILTERS)
        self.assertEqual(orvomath.FILTERS, settings["filter"].choices)
        # orvo_replay takes every one of them as an option.
        help_text = subprocess.run([ORVO_REPLAY, "--help"], check=True, capture_output=True, text=True).stdout
        for name in settings:
            with self.subTest(name):
                self.assertIn("--" + name.replace("_", "-") + " ", help_text.replace("\n", " "))

    def test_the_second_estimator_by_name(self):
        # filter="orvoahrs" once the caller's table has it; until then its message.
        if "orvoahrs" not in orvomath.FILTERS:
            with self.assertRaisesRegex(ValueError, "filter: expected orvomath, got 'orvoahrs'"):
                orvomath.Tracker(filter="orvoahrs")
            return
        t = orvomath.Tracker(filter="orvoahrs")
        for _ in range(50):
            att = t.update((0, 0, 0), (0, 0, -1), (20, 0, 40))
        self.assertTrue(all(math.isfinite(v) for v in att))
        self.assertIsNone(t.state)

    def test_text_values_as_the_command_line_reads_them(self):
        records = []
        for settings in ({"gain": "0.25", "deadband": "1, 2, 3", "timing": "scale"},
                         {"comp_gain": 0.25, "gyro_deadband": (1, 2, 3)}):
            with orvomath.Tracker(defaults="exact", **settings) as t:
                records.append(bytes(t.state))
                deadband = list(t.state.gyro_deadband)
        self.assertEqual(records[0], records[1])
        self.assertEqual(deadband, [1.0, 2.0, 3.0])

    def test_recentre(self):
        t = orvomath.Tracker()
        with self.assertRaisesRegex(RuntimeError, "no sample to centre on yet"):
            t.recentre()
        self.assertIsNone(t.attitude)
        tilted = (0.5, 0.0, -0.866)
        for _ in range(30):
            before = t.update((0, 0, 0), tilted, (10, 15, 40))
        self.assertGreater(abs(before.pitch), 0.3)
        t.recentre()
        after = t.update((0, 0, 0), tilted, (10, 15, 40))
        self.assertLess(max(abs(after.roll), abs(after.pitch), abs(after.yaw)), 0.01)
        self.assertEqual(after.heading_abs, t.attitude.heading_abs)
        t.clear_centre()
        self.assertGreater(abs(t.update((0, 0, 0), tilted, (10, 15, 40)).pitch), 0.3)


def attitudes(tracker, readings):
    return [tuple(tracker.update(*r)) for r in readings]


class OwnershipAndCopies(unittest.TestCase):
    READINGS = [((3.0 * k, -2.0, 1.0), (0.1, 0.0, -1.0), (20.0, 5.0 * k, 40.0)) for k in range(20)]

    def test_copy_and_pickle_refused_the_original_goes_on(self):
        original = orvomath.Tracker(library=LIBRARY)
        original.update(*self.READINGS[0])
        for what in (copy.copy, copy.deepcopy, pickle.dumps, lambda t: pickle.dumps(t, protocol=0)):
            with self.subTest(what):
                with self.assertRaisesRegex(TypeError, "a Tracker cannot be (copied|pickled)"):
                    what(original)
        original.update(*self.READINGS[1])
        self.assertEqual(original.samples, 2)
        original.close()

    def test_close_and_with(self):
        with orvomath.Tracker(library=LIBRARY, defaults="exact") as t:
            self.assertFalse(t.closed)
            attitudes(t, self.READINGS[:3])
            record = t.state
            before = bytes(record)
        self.assertTrue(t.closed)
        for call in (lambda: t.update(*self.READINGS[0]), t.recentre, t.clear_centre, lambda: t.samples,
                     lambda: t.state, t.__enter__):
            with self.subTest(call):
                with self.assertRaisesRegex(ValueError, "the Tracker is closed"):
                    call()
        t.close()  # twice is fine
        # The record handed out keeps its memory.
        self.assertEqual(bytes(record), before)


class OneOrvomathCallerPerProcess(unittest.TestCase):
    """The Orvomath library keeps window counters for the whole process:
    a second caller on it is refused while one lives, with the library's
    reason; orvoahrs trackers are each their own."""

    def test_a_second_orvomath_tracker_is_refused_with_the_reason(self):
        first = orvomath.Tracker(library=LIBRARY, defaults="exact")
        try:
            with self.assertRaisesRegex(ValueError, "live in this process.*one process per device"):
                orvomath.Tracker(library=LIBRARY, filter="orvomath")
            t, g, a, m = orvomath.read_log(DATA)
            with self.assertRaisesRegex(ValueError, "live in this process.*one process per device"):
                orvomath.replay(t[:50], g[:50], a[:50], m[:50], defaults="exact")
        finally:
            first.close()
        # Once it is closed another may be made.
        with orvomath.Tracker(library=LIBRARY, defaults="exact") as again:
            again.update(*OwnershipAndCopies.READINGS[0])

    def test_orvoahrs_trackers_stepped_in_turn_equal_each_alone(self):
        _, gyro, acc, mag = orvomath.read_log(DATA)
        readings = [(gyro[i] * [1, -1, -1], acc[i] * [1, -1, -1], mag[i] * [1, -1, -1]) for i in range(0, 3000, 3)]
        half = len(readings) // 2
        a_alone = attitudes(orvomath.Tracker(filter="orvoahrs"), readings)
        b_alone = attitudes(orvomath.Tracker(filter="orvoahrs"), readings[half:])
        a, b = orvomath.Tracker(filter="orvoahrs"), orvomath.Tracker(filter="orvoahrs")
        a_turn, b_turn = attitudes(a, readings[:half]), []
        for r in readings[half:]:
            a_turn += attitudes(a, [r])
            b_turn += attitudes(b, [r])
        self.assertEqual(a_turn, a_alone)
        self.assertEqual(b_turn, b_alone)


def run_python(code, env_changes, cwd):
    env = {k: v for k, v in os.environ.items()
           if k not in ("ORVOCALLER_LIBRARY", "ORVOMATH_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")}
    env.update(env_changes)
    return subprocess.run([sys.executable, "-c", code], env=env, cwd=cwd, capture_output=True, text=True)


class LibrarySearch(unittest.TestCase):
    """Without a file named, the package finds the libraries where its
    installs put them, and otherwise lists every place it looked."""

    SHOW = "import orvomath; c = orvomath.CallerLibrary(); print(c.path); print(c.math().path)"

    def layout(self, name, package_at, libraries_at):
        root = os.path.join(WORK, "search", name)
        shutil.rmtree(root, ignore_errors=True)
        package = os.path.join(root, package_at)
        shutil.copytree(os.path.join(PACKAGE_DIR, "orvomath"), os.path.join(package, "orvomath"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        if libraries_at is not None:
            lib_dir = os.path.join(root, libraries_at)
            os.makedirs(lib_dir, exist_ok=True)
            shutil.copyfile(CALLER_LIBRARY, os.path.join(lib_dir, "liborvocaller.so.1"))
            shutil.copyfile(LIBRARY, os.path.join(lib_dir, "liborvomath.so.1"))
            return package, os.path.realpath(lib_dir)
        return package, None

    def test_found_where_installed(self):
        cases = [
            ("carried by the package", "site", "site/orvomath"),
            ("an installed prefix", "prefix/lib/python3/dist-packages", "prefix/lib"),
        ]
        for name, package_at, libraries_at in cases:
            with self.subTest(name):
                package, lib_dir = self.layout(name.replace(" ", "_"), package_at, libraries_at)
                run = run_python(self.SHOW, {"PYTHONPATH": package}, WORK)
                self.assertEqual(run.returncode, 0, run.stderr)
                caller, math_library = run.stdout.split()
                # Both from there: the caller runs on the Orvomath beside it.
                self.assertEqual(os.path.dirname(os.path.realpath(caller)), lib_dir)
                self.assertEqual(os.path.dirname(os.path.realpath(math_library)), lib_dir)

    def test_not_found_names_every_place_and_the_variable(self):
        package, _ = self.layout("nowhere", "site", None)
        run = run_python("import orvomath; orvomath.Tracker()", {"PYTHONPATH": package}, WORK)
        self.assertNotEqual(run.returncode, 0)
        message = run.stderr
        self.assertIn("LibraryError: cannot load liborvocaller.so.1; looked for it in:", message)
        self.assertIn(os.path.join(package, "orvomath", "liborvocaller.so.1") + " (the package's folder): not there",
                      message)
        self.assertRegex(message, r"build/linux/caller/c_api/liborvocaller.so.1 \(the build tree\): not there")
        self.assertIn("the system's loader (LD_LIBRARY_PATH", message)
        self.assertIn("set $ORVOCALLER_LIBRARY to the file", message)


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    # The caller first: a library under Orvomath's SONAME loaded before it
    # (the no-exports one) would stand in for the one it needs.
    orvomath.load_caller_library()
    unittest.main(verbosity=2)
