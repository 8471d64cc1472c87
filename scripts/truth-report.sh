#!/usr/bin/env bash
# Ground-truth report: the five trials of data/broad, one per kind of motion,
# replayed through the caller core (orvo_replay) with every estimator choice
# (Orvomath exact and for real sensors, orvoahrs 9-axis and 6-axis) and a few
# variations, beside the Madgwick and Mahony filters of npm ahrs and the
# reference figures published with the benchmark (quoted); per trial and on
# average the benchmark's three error measures, then the targets, met or not,
# on those trials and on the shipped recording (tilt, learned bias and heading
# at rest).
# Usage: scripts/truth-report.sh
#   --help  this text; --version the project version
# Prints Markdown. ORVO_BUILD_DIR picks the build directory (default: the
# linux preset's build/linux).
# Exit codes: 0 done, 1 a build or a run failed, 2 a bad argument.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
. scripts/script_options.sh
who=truth-report.sh
answer_help_and_version "$@"
[ $# -eq 0 ] || refuse_argument "unknown argument $1"
# shellcheck source=report-setup.sh
. "$root/scripts/report-setup.sh"
report_setup truth-report orvo_replay
work="$build/truth-report"
rm -rf "$work"
mkdir -p "$work"
exec /usr/bin/python3 testbed/truth/truth_report.py --replay "$build/bin/orvo_replay" --work "$work"
