#!/usr/bin/env python3
"""The soak's and the command-line tests' log checks on made-up logs with
known faults: each fault must be found, a right log must pass."""
import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, ".."))
sys.path.insert(0, os.path.join(here, "..", "..", "..", "calllog"))
import calllog  # noqa: E402
import check_command_line  # noqa: E402
import check_soak  # noqa: E402

TWO32 = 1 << 32


def polled_cycles(start_tick, keepalive_ticks, cycles, sleep=20):
    """A connected run with a 30 s keep-alive period: each cycle sleeps,
    polls, sets the camera and dispatches; a keep-alive goes out in the
    cycles whose tick is in keepalive_ticks."""
    lines = ["kesto KestoDevice object"]
    tick = start_tick
    for n in range(1, cycles + 1):
        tick = (tick + sleep) % TWO32
        lines += [f"kernel32 Sleep {sleep}", "kesto PollHeadTrackerRawData object data=record",
                  "sim CameraSetRelative6DOF h delta=0,0,0 pitch=0 bank=0 heading=0"]
        if n == 1:
            lines.append("kesto GetProperty object display=0 property=3 -> 30")
        if tick in keepalive_ticks:
            lines.append("kesto KeepAlive object")
        lines.append(f"sim CallDispatch h #{n} context=0")
    return calllog.parse(lines)


def replay(entries, start_tick):
    soak = check_soak.Soak(start_tick)
    for e in entries:
        soak.feed(e)
    return soak


class KeepAlive(unittest.TestCase):
    START = TWO32 - 10000  # the first cycle's tick wraps after 500 cycles

    def ticks(self, *cycles):
        return {(self.START + 20 * n) % TWO32 for n in cycles}

    def test_on_time_across_the_wrap_passes_and_counts_the_boundary(self):
        # 15,000 ms is 750 cycles: at exactly the threshold none goes out, one cycle later it does.
        soak = replay(polled_cycles(self.START, self.ticks(1, 752, 1503), 1600), self.START)
        self.assertEqual(soak.failures, [])
        self.assertEqual((soak.keepalives, soak.ka_min, soak.ka_max), (3, 15020, 15020))
        self.assertEqual(soak.boundary_cycles, 2)
        self.assertEqual(soak.wrap_intervals, 1)
        self.assertEqual(soak.clock_wrapped, 1)

    def test_faults_found(self):
        cases = [  # keep-alive cycles, expected failure
            ((1, 751), "keep-alive early: 15000 ms after the last, threshold 15000"),
            ((1, 753), "cycle 752: no keep-alive 15020 ms after the last, threshold 15000"),
            ((2,), "cycle 1: no keep-alive"),  # the first polled cycle always sends one
        ]
        for keepalives, failure in cases:
            with self.subTest(keepalives=keepalives):
                soak = replay(polled_cycles(self.START, self.ticks(*keepalives), 800), self.START)
                self.assertTrue(soak.failures, keepalives)
                self.assertIn(failure, soak.failures[0])

    def test_keepalive_without_a_poll_and_a_missing_camera_update(self):
        entries = polled_cycles(self.START, self.ticks(1), 3)
        lines = [e.line for e in entries]
        lines.insert(lines.index("sim CallDispatch h #2 context=0") + 1, "kesto KeepAlive object")
        del lines[lines.index("sim CallDispatch h #3 context=0") - 1]  # cycle 3's camera update
        soak = replay(calllog.parse(lines), self.START)
        self.assertIn("keep-alive outside a polled cycle", soak.failures[0])
        self.assertIn("cycle 3: 1 polls, 0 camera updates, expected 1", soak.failures[1])


class Menu(unittest.TestCase):
    def test_menu_and_groups_replayed(self):
        lines = [
            'sim MenuAddItem h text="Halvex Connection Failed, Click To Try Again" event=0 data=0',
            "sim AddClientEventToNotificationGroup h group=0 event=0 maskable=0",
            "sim start_utility running",
            'sim MenuAddItem h text="Halvex Connection Failed, Click To Try Again" event=0 data=0',
            "sim MenuDeleteItem h event=4",
            "sim RemoveClientEvent h group=1 event=3",
            "sim AddClientEventToNotificationGroup h group=0 event=0 maskable=0",
            "sim start_utility FAILED",
            "sim deliver event group=1 id=3 data=0",
            'sim MenuAddItem h text="Disable Halvex Camera Control" event=3 data=0',
        ]
        soak = replay(calllog.parse(lines), 0)
        failures = [f.split(": ", 1)[1] for f in soak.failures]
        self.assertEqual(failures, [
            "item 0 added twice",
            'retry item "Halvex Connection Failed, Click To Try Again" with utility running',
            "item 4 deleted but absent",
            "event removed from a group it is not in: 1/3",
            "event added twice to group: 0/0",
            "the utility stand-in did not start",
            'toggle item reads "Disable Halvex Camera Control" with control off',
        ])

    def test_events_counted(self):
        lines = ["sim deliver event group=1 id=2 data=0", "kesto ResetMouseTracking object",
                 'message "Reset headset center\\n"', "sim deliver event group=1 id=2 data=1",
                 "sim deliver event group=0 id=0 data=0", "sim deliver exception 1"]
        soak = replay(calllog.parse(lines), 0)
        self.assertEqual((soak.recenters_sent, soak.recenters_ignored, soak.resets, soak.reset_messages,
                          soak.retries), (1, 1, 1, 1, 1))


class Resources(unittest.TestCase):
    def test_growth_over_the_window_start_beyond_the_allowance_fails(self):
        allowance = {"handles": 2, "private_bytes": 65536, "heap_bytes": 1024, "working_set": 262144}
        soak = check_soak.Soak(0)
        for cycle, heap, handles, ws in ((5, 1000, 40, 8), (10, 1000, 31, 9), (20, 2024, 34, 10), (30, 2025, 30, 11)):
            soak.dispatches = cycle
            soak.feed(calllog.Entry(cycle, f"sim resources handles={handles} private_bytes=7 heap_bytes={heap} "
                                           f"working_set={ws}"))
        expected = {"cycles": 0, "toggles": 0, "retries_utility": -1, "retries_plain": 0, "recenters": 0,
                    "recenters_ignored": 0}
        figures = soak.finish(expected, [(10, 30), (40, 50)], 0, allowance)
        growth = [f for f in soak.failures if "grew" in f]
        self.assertEqual(len(growth), 2, soak.failures)
        self.assertIn("handles 34 at cycle 20 grew by 3 over 31 (allowance 2)", growth[0])
        self.assertIn("heap bytes 2025 at cycle 30 grew by 1025 over 1000 (allowance 1024)", growth[1])
        self.assertTrue(any("too few resource samples in cycles 40-50" in f for f in soak.failures))
        # The highest values are numeric maxima ("9" would be the highest working set in text order).
        self.assertEqual((figures[0][2]["handles"], figures[0][2]["working_set"]), (34, 11))


class CommandLine(unittest.TestCase):
    def run_log(self, keys, console=1, changes=None):
        lines = ["kernel32 AllocConsole"] if console else []
        lines += check_command_line.expected_bindings(keys) + ["sim Close h", "exit 0"]
        if changes:
            lines = changes(lines)
        return check_command_line.problems(calllog.parse(lines), keys, console)

    def test_right_log_passes(self):
        self.assertEqual(self.run_log(["\\xE9+\\xFF", "", 'a\\"b']), [])
        self.assertEqual(self.run_log([], console=0), [])

    def test_faults_found(self):
        cases = [
            ("key bindings differ", lambda l: l[:1] + l[3:]),                  # a key missing
            ("key bindings differ", lambda l: l[:1] + l[3:5] + l[1:3] + l[5:]),  # out of order
            ("key bindings differ", lambda l: [x.replace("state=1", "state=0") for x in l]),
            ("AllocConsole called 2 times, expected 1", lambda l: l[:1] + l),
            ("the run failed: crash 0xC0000005", lambda l: l[:-1] + ["crash 0xC0000005"]),
            ("no exit 0 at the end", lambda l: l[:-1] + ["exit 1"]),
            ("no exit 0 at the end", lambda l: l + ["sim Close h"]),
        ]
        for expected, change in cases:
            with self.subTest(expected=expected):
                found = self.run_log(["a", "b", "c"], changes=change)
                self.assertTrue(any(expected in f for f in found), found)


if __name__ == "__main__":
    unittest.main()
