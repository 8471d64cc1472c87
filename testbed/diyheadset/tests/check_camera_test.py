#!/usr/bin/python3
"""The camera check's matching: calls must follow the reference forwards,
within the tolerance, and reach its end."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_camera  # noqa: E402


def reference(n):
    """Samples at 125 Hz turning the heading by 0.5 deg each, pitch and bank 0."""
    return [(k / 125.0, (0.0, 0.0, check_camera.sim_degrees(-0.5 * k))) for k in range(n)]


def call(heading, pitch=0.0, bank=0.0):
    return (0, (pitch, bank, heading))


class MatchInOrder(unittest.TestCase):
    def test_calls_on_later_samples_match(self):
        ref = reference(500)
        calls = [call(ref[k][1][2]) for k in (0, 3, 3, 10, 200, 499)]
        matches, errors, bad = check_camera.match_in_order(calls, ref)
        self.assertIsNone(bad)
        self.assertEqual(matches, [0, 3, 3, 10, 200, 499])
        self.assertLess(max(errors), 1e-9)

    def test_a_call_going_back_fails(self):
        ref = reference(500)
        calls = [call(ref[k][1][2]) for k in (0, 100, 20)]
        _, _, bad = check_camera.match_in_order(calls, ref)
        self.assertEqual(bad, 2)

    def test_a_call_beyond_the_tolerance_fails(self):
        ref = reference(500)
        calls = [call(ref[5][1][2]), call(ref[6][1][2], pitch=1.5)]
        _, _, bad = check_camera.match_in_order(calls, ref)
        self.assertEqual(bad, 1)

    def test_a_jump_past_the_search_window_fails(self):
        ref = reference(2000)
        far = check_camera.SEARCH_SAMPLES + 10
        calls = [call(ref[0][1][2]), call(ref[far][1][2])]
        _, _, bad = check_camera.match_in_order(calls, ref)
        self.assertEqual(bad, 1)

    def test_following_must_reach_the_end(self):
        ref = reference(1250)  # 10 s
        calls = [call(ref[k][1][2]) for k in range(0, 600, 2)]
        failures = check_camera.check_following(calls, ref, 10.0, "test")
        self.assertTrue(any("only to" in f for f in failures), failures)


class SimDegrees(unittest.TestCase):
    def test_wraps_like_nodair(self):
        self.assertAlmostEqual(check_camera.sim_degrees(190.0), -170.0, places=4)
        self.assertAlmostEqual(check_camera.sim_degrees(-180.0), -180.0, places=4)
        self.assertEqual(check_camera.sim_degrees(540.5), 180.5 - 360.0)
        self.assertAlmostEqual(check_camera.angle_error(179.5, -179.5), 1.0)


if __name__ == "__main__":
    unittest.main()
