#!/usr/bin/env bash
# Ground-truth report: the five trials of data/broad replayed through the
# caller core with the exact defaults (orvo_replay), the defaults for real
# sensors (orvo_stream, the headset library) and a few alternatives, beside
# the Madgwick and Mahony filters of npm ahrs; per trial and on average the
# benchmark's three error measures, then the targets, met or not, on those
# trials and on the shipped recording (tilt, learned bias and heading at rest).
# Usage: scripts/truth-report.sh
# Prints Markdown. ORVO_BUILD_DIR picks the build directory (default: the
# linux preset's build/linux).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

case "${1:-}" in
    "") ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "truth-report: unknown argument $1" >&2; exit 2 ;;
esac
# shellcheck source=report-setup.sh
. "$root/scripts/report-setup.sh"
report_setup truth-report orvo_replay
work="$build/truth-report"
rm -rf "$work"
mkdir -p "$work"
exec /usr/bin/python3 rig/truth_report.py --replay "$build/rig/orvo_replay" --work "$work"
