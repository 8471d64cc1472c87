"""orvo_replay --defaults exact (the exact library with the maker's settings) gives the bytes it gave before the caller core: SHA-256 of whole
outputs of the shipped recording and of a trial of data/broad, recorded from the rig's own
caller before it moved into caller/. A change of any of them is a change of results; re-record
only when that is intended, and say so.

Usage: replay_golden_test.py ORVO_REPLAY
"""

import gzip
import hashlib
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
RECORDING = os.path.join(ROOT, "data", "sensor_data.csv")
TRIAL = os.path.join(ROOT, "data", "broad", "10_undisturbed_slow_translation_A.csv.gz")

CASES = [
    ("recording", ["--defaults", "exact"], "f9503c3b68870094cdab23488870dbc5dcda48e0168c23a020a3b050bd26af06"),
    ("recording", ["--defaults", "exact", "--options", "7"], "835dffe8cb3e7055462bd61adb85bf1ddec82012d47483b969951b20b149e750"),
    ("recording", ["--defaults", "exact", "--timing", "scale"], "afbd74ac07f8d442d62f80d1059b40d676635e8a4224ae9f8f7c0615be47de42"),
    ("recording", ["--defaults", "exact", "--mode", "222", "--options", "11", "--gain", "0.3"],
     "6c1f16ba2fe3081067c26bd29ba3abf86307a808ced97e490fff1f7387b9a3be"),
    ("trial", ["--defaults", "exact", "--signs", "1,-1,-1"], "8976c8a251ef4ce52127603ae84ebb4e936c4fa80a47a285821b795b82d7f148"),
    # The option's other spelling.
    ("recording", ["--defaults=exact"], "f9503c3b68870094cdab23488870dbc5dcda48e0168c23a020a3b050bd26af06"),
]


def main(argv):
    replay = argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        trial = os.path.join(work, "trial.csv")
        with gzip.open(TRIAL, "rb") as f, open(trial, "wb") as g:
            g.write(f.read())
        for source, options, expected in CASES:
            path = RECORDING if source == "recording" else trial
            out = subprocess.run([replay, "--quiet", *options, path, "-"], capture_output=True, check=True).stdout
            got = hashlib.sha256(out).hexdigest()
            ok = got == expected
            failures += not ok
            print("%s %s %s: %s" % ("ok  " if ok else "FAIL", source, " ".join(options) or "(defaults)",
                                    got if ok else "%s, expected %s" % (got, expected)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
