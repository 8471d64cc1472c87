#!/usr/bin/env python3
"""The tables of testbed/truth/truth_report.py: the reference row read from a README, the columns
per kind of motion, and every estimator choice orvo_replay offers among the rows.

Usage: truth_report_test.py ORVO_REPLAY [unittest arguments]
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import truth_report as tr  # noqa: E402

REPLAY = None

# A reference table with its trial columns out of the report's order, a row before the reference one
# and a table after it.
README = """# Trials

| file | motion |
|---|---|
| 02 | not figures |

## Reference figures on these five trials (total / heading / inclination RMS, deg)
| estimator | 10 | 02 | 30 | 27 | 15 |
|---|---|---|---|---|---|
| Some filter | 9/9/9 | 9/9/9 | 9/9/9 | 9/9/9 | 9/9/9 |
| X (a published estimator by someone), 9-axis | 1.0/1.1/1.2 | 2.0/2.1/2.2 | 3.0/3.1/3.2 | 4.0/4.1/4.2 | 5.0/5.1/5.2 |

## Later
| estimator | 10 | 02 | 30 | 27 | 15 |
|---|---|---|---|---|---|
| another published estimator | 1/1/1 | 1/1/1 | 1/1/1 | 1/1/1 | 1/1/1 |
"""


def write(text):
    f = tempfile.NamedTemporaryFile("w", suffix=".md", delete=False, encoding="utf-8")
    f.write(text)
    f.close()
    return f.name


def table_cells(markdown):
    """Header cells and the data rows' cells of a Markdown table."""
    lines = [[c.strip() for c in line.strip("|").split("|")] for line in markdown.splitlines()]
    return lines[0], lines[2:]


class Reference(unittest.TestCase):
    def test_row_read_by_the_tables_own_columns(self):
        path = write(README)
        try:
            label, figures = tr.reference_figures(path)
        finally:
            os.unlink(path)
        self.assertEqual(label, "X (a published estimator by someone), 9-axis")
        by_trial = {"02": (2.0, 2.1, 2.2), "10": (1.0, 1.1, 1.2), "15": (5.0, 5.1, 5.2), "27": (4.0, 4.1, 4.2),
                    "30": (3.0, 3.1, 3.2)}
        self.assertEqual(figures, [by_trial[t[:2]] for t, _ in tr.TRIALS])

    def test_missing_or_unreadable_reference_fails(self):
        cases = [README.replace("published estimator", "filter"),  # no reference row
                 README.split("## Reference")[0],  # no reference section
                 README.replace("| 3.0/3.1/3.2 |", "| n/a |"),  # a figure that is none
                 README.replace("| 30 |", "| 31 |"),  # a trial missing
                 README.replace("| 3.0/3.1/3.2 |", "| 3.0/3.1 |"),  # a measure missing
                 README.replace("published estimator by someone", "filter")]  # only a later table's row
        for text in cases:
            path = write(text)
            try:
                with self.assertRaises(ValueError, msg=text):
                    tr.reference_figures(path)
            finally:
                os.unlink(path)

    def test_shipped_readme_has_the_reference(self):
        label, figures = tr.reference_figures(os.path.join(tr.BROAD, "README.md"))
        self.assertIn(tr.REFERENCE_MARK, label)
        self.assertEqual(len(figures), len(tr.TRIALS))


class MotionTable(unittest.TestCase):
    def test_cells_under_their_motion_and_means(self):
        # Figures that differ per trial and per row, so any misplaced cell shows.
        rows = [("A", [(10.0 * k + 1, 10.0 * k + 2, 10.0 * k + 3) for k in range(5)]),
                ("B", [(100.0 + k, 0.5, 0.25) for k in range(5)])]
        header, body = table_cells(tr.motion_table(rows))
        self.assertEqual(header[1:6], ["slow rotation (02)", "slow translation (10)", "fast translation (15)",
                                       "vibration (27)", "stationary magnet (30)"])
        self.assertEqual(header[6:], ["mean 10, 15, 27", "mean all"])
        self.assertEqual([r[0] for r in body], ["A", "B"])
        for (label, figures), cells in zip(rows, body):
            for (trial, _), figure, cell in zip(tr.TRIALS, figures, cells[1:6]):
                self.assertEqual(cell, "%.2f / %.2f / %.2f" % figure, (label, trial))
        # A: totals 1, 11, 21, 31, 41; trials 10, 15, 27 are 11, 21, 31.
        self.assertEqual(body[0][6:], ["21.00", "21.00"])
        self.assertEqual(body[1][6:], ["102.00", "102.00"])


class AgainstReference(unittest.TestCase):
    def test_ahead_level_behind_per_motion_by_total(self):
        reference = [(2.0, 0.0, 0.0)] * 5
        # Totals against 2.0, compared as shown (two decimals); heading and inclination do not count.
        mine = [(1.99, 9.0, 9.0), (2.004, 0.0, 0.0), (2.01, 0.0, 0.0), (1.996, 0.0, 0.0), (3.0, 0.0, 0.0)]
        side = tr.against_reference(mine, reference)
        self.assertEqual(side, {"ahead": ["slow rotation (02)"],
                                "level": ["slow translation (10)", "vibration (27)"],
                                "behind": ["fast translation (15)", "stationary magnet (30)"]})


class Choices(unittest.TestCase):
    def listed_values(self, option):
        """The values orvo_replay --help lists for a caller setting ("a or b" under its description)."""
        text = subprocess.run([REPLAY, "--help"], capture_output=True, text=True, check=True).stdout.splitlines()
        start = next(i for i, line in enumerate(text) if line.strip().startswith(option + " "))
        return text[start + 2].strip().replace(",", " ").replace(" or ", " ").split()

    def test_every_filter_and_axes_choice_has_a_row(self):
        chosen = [opts for _, _, opts in tr.CHOICES]

        def value_of(opts, option):
            return opts[opts.index(option) + 1] if option in opts else None

        filters = self.listed_values("--filter")
        axes = self.listed_values("--ahrs-axes")
        self.assertEqual(sorted(filters), ["orvoahrs", "orvomath"])
        self.assertEqual(sorted(axes), ["6", "9"])
        for f in filters:
            self.assertIn(f, [value_of(o, "--filter") for o in chosen])
        for a in axes:
            self.assertIn(a, [value_of(o, "--ahrs-axes") for o in chosen if value_of(o, "--filter") == "orvoahrs"])
        # Orvomath with each set of defaults made for it.
        self.assertEqual(sorted(value_of(o, "--defaults") for o in chosen if value_of(o, "--filter") == "orvomath"),
                         ["exact", "real-orvomath"])


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    REPLAY = sys.argv.pop(1)
    unittest.main()
