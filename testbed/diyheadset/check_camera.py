#!/usr/bin/python3
"""Checks Nodair's camera calls, driven by the do-it-yourself headset
library, against orvo_replay's orientations for the same recording.

follow: the recording played from the first poll on, then the port gone
        (the attitude kept), a re-centre, and the port back.
retry:  no port at start (the failed-connection item), then a retry
        after the port appeared.
"""
import argparse
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "calllog"))
import calllog  # noqa: E402
import nodair_texts  # noqa: E402
from nodair_camera import to_sim_degrees  # noqa: E402

TEXTS = nodair_texts.texts()

TOLERANCE_DEG = 1.0


def sim_degrees(deg):
    """The camera value Nodair sends for an attitude angle of deg degrees."""
    return to_sim_degrees(math.radians(deg))


def angle_error(a, b):
    d = (a - b) % 360.0
    return min(d, 360.0 - d)


def read_reference(path, until_s):
    """Expected camera (pitch, bank, heading) per library sample up to until_s."""
    rows = []
    with open(path) as f:
        next(f)
        for line in f:
            t, roll, pitch, yaw = (float(v) for v in line.split(",")[:4])
            if t > until_s + 1e-9:
                break
            rows.append((t, (pitch, sim_degrees(-roll), sim_degrees(-yaw))))
    return rows


def camera_calls(entries):
    """(position, (pitch, bank, heading)) of each camera call."""
    return [(i, tuple(float(e.number_field(a)) for a in ("pitch", "bank", "heading")))
            for i, e in enumerate(entries) if e.is_call("sim", "CameraSetRelative6DOF")]


def delivered_event(entries, group, event, start=0):
    """Position of the first delivery of a client event from start on, or -1."""
    for i in range(start, len(entries)):
        e = entries[i]
        if e.is_call("sim", "deliver") and e.words[:1] == ["event"] and \
                e.fields.get("group") == str(group) and e.fields.get("id") == str(event):
            return i
    return -1


def message(entries, text, start=0):
    """Position of the first debugger message from start on that begins with text, or -1."""
    for i in range(start, len(entries)):
        if entries[i].source == "message" and entries[i].text.startswith(text):
            return i
    return -1


def menu_item(entries, text, start=0):
    for i in range(start, len(entries)):
        if entries[i].is_call("sim", "MenuAddItem") and entries[i].fields.get("text") == text:
            return i
    return -1


def error(call, expected):
    return max(angle_error(c, e) for c, e in zip(call, expected))


# How far ahead of the previous call's sample the next call's may lie:
# 3 s of samples, more than a loaded machine's pause between two polls.
SEARCH_SAMPLES = 375


def match_in_order(calls, reference):
    """Each call to the sample, not before the previous call's and at most
    SEARCH_SAMPLES after it, that it matches best (the earliest of equals).
    Returns the sample indices and errors, and the position of the first call
    that matches no sample there within the tolerance (or None)."""
    matches, errors = [], []
    k = 0
    for n, (_, values) in enumerate(calls):
        best_j, best_e = None, None
        for j in range(k, min(k + SEARCH_SAMPLES, len(reference))):
            e = error(values, reference[j][1])
            if best_e is None or e < best_e:
                best_j, best_e = j, e
        if best_e is None or best_e > TOLERANCE_DEG:
            return matches, errors, n
        matches.append(best_j)
        errors.append(best_e)
        k = best_j
    return matches, errors, None


def check_following(calls, reference, fed_s, what):
    """The calls follow the reference in order and reach its end."""
    failures = []
    if not calls:
        return ["%s: no camera call after the first sample" % what]
    matches, errors, bad = match_in_order(calls, reference)
    if bad is not None:
        _, values = calls[bad]
        near = reference[matches[-1]] if matches else reference[0]
        failures.append("%s: camera call %d (pitch, bank, heading = %s) matches no sample within %.1f deg in the "
                        "%d after the previous call's at %.3f s (%s)" % (what, bad + 1, values, TOLERANCE_DEG,
                                                                        SEARCH_SAMPLES, near[0], near[1]))
        return failures
    last_t = reference[matches[-1]][0] if matches else 0.0
    distinct = len(set(matches))
    print("%s: %d camera calls follow the recording in order within %.1f deg, %d distinct samples, "
          "up to %.2f s of %.2f s fed" % (what, len(calls), TOLERANCE_DEG, distinct, last_t, fed_s))
    errors.sort()
    print("%s: error at the matched samples: median %.5f deg, largest %.5f deg" %
          (what, errors[len(errors) // 2], errors[-1]))
    if last_t < fed_s - 1.0:
        failures.append("%s: the camera followed the recording only to %.2f s of %.2f s" % (what, last_t, fed_s))
    # About 50 camera calls a second; under load fewer, but they must move.
    if distinct < 5 * fed_s:
        failures.append("%s: only %d distinct samples reached the camera over %.1f s" % (what, distinct, fed_s))
    return failures


def leading_zeros(entries, calls, what):
    """Calls at zero before the first sample: none, as operator new waits for
    it, unless the library said it gave up waiting."""
    leading = 0
    while leading < len(calls) and all(v == 0 for v in calls[leading][1]):
        leading += 1
    print("%s: %d camera calls at zero before the first sample" % (what, leading))
    if leading and message(entries, "KestoDevice_DLL: no sample from the board yet") < 0:
        return leading, ["%s: %d camera calls at zero, though the first sample had come" % (what, leading)]
    return leading, []


def check_follow(entries, reference, fed_s):
    recentre = delivered_event(entries, 1, 2)
    if recentre < 0:
        return ["no re-centre event was delivered"]
    calls = camera_calls(entries)
    before = [c for c in calls if c[0] < recentre]
    after = [c for c in calls if c[0] > recentre]
    leading, failures = leading_zeros(entries, before, "follow")
    failures += check_following(before[leading:], reference, fed_s, "follow")
    # The port went away at the end of the recording: the last attitude stays.
    if before and error(before[-1][1], reference[-1][1]) > TOLERANCE_DEG:
        failures.append("follow: after the port went, the camera shows %s, not the last sample's %s" %
                        (before[-1][1], reference[-1][1]))
    for text in ("KestoDevice_DLL: COM1 lost", "KestoDevice_DLL: COM1 open again"):
        if message(entries, text) < 0:
            failures.append("follow: no message '%s'" % text)
    if not after:
        return failures + ["follow: no camera call after the re-centre"]
    first = after[0][1]
    print("follow: first camera call after the re-centre: pitch, bank, heading = %s" % (first,))
    if max(abs(v) for v in first) > 1e-3:
        failures.append("follow: the re-centred attitude is %s, not zero" % (first,))
    # The recording played again from its start: its roll of about 60 deg
    # near 20 s shows as bank again, relative to the new centre.
    lowest_bank = min(values[1] for _, values in after)
    print("follow: lowest bank after the port came back %.2f deg" % lowest_bank)
    if lowest_bank > -40.0:
        failures.append("follow: after the port came back the bank never went below -40 deg (lowest %.2f)" %
                        lowest_bank)
    return failures


def check_retry(entries, reference, fed_s):
    steps = [
        ("the library's message", lambda at: message(entries, "KestoDevice_DLL: cannot open COM1", at)),
        ("the failure message", lambda at: message(
            entries, "Could not connect to headset. Re-try connecting later through add-on menu.\n", at)),
        ("the failed-connection item", lambda at: menu_item(entries, TEXTS["MENU_RETRY"], at)),
        ("the retry", lambda at: delivered_event(entries, 0, 0, at)),
        ("the connection message", lambda at: message(entries, "Connected to headset.\n", at)),
        ("the connected menu", lambda at: menu_item(entries, TEXTS["MENU_RESET_CENTER"], at)),
    ]
    at = 0
    positions = []
    for what, find in steps:
        found = find(at)
        if found < at:
            return ["retry: missing, or out of order: %s" % what]
        positions.append(found)
        at = found + 1
    print("retry: failed-connection item, retry, connection, connected menu in order")
    connected = positions[4]
    calls = camera_calls(entries)
    after = [c for c in calls if c[0] > connected]
    leading, failures = leading_zeros(entries, after, "retry")
    if any(i < connected for i, _ in calls):
        failures.append("retry: camera calls before the headset was connected")
    failures += check_following(after[leading:], reference, fed_s, "retry")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["follow", "retry"])
    parser.add_argument("reference", help="orvo_replay's output for the recording")
    parser.add_argument("calls", help="the call log")
    parser.add_argument("--fed-seconds", type=float, required=True, help="how much of the recording was played")
    args = parser.parse_args()
    try:
        entries = calllog.read(args.calls)
        end = calllog.outcome(entries)
        if end is None or end.source != "exit" or end.words != ["0"]:
            print("Nodair did not end with exit code 0 (%s)" % (end.line if end else "no outcome in the log"))
            return 1
        complaints = [e.line for e in entries if e.complaint()]
        if complaints:
            print("FAIL the stand-ins complained: %s" % complaints[0])
            return 1
        reference = read_reference(args.reference, args.fed_seconds)
        check = check_follow if args.mode == "follow" else check_retry
        failures = check(entries, reference, args.fed_seconds)
    except calllog.LogError as error:
        print("FAIL call log: %s" % error)
        return 1
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
