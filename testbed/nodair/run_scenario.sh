#!/usr/bin/env bash
# Runs Nodair under Wine against the stand-ins with one scenario, as its
# debugger, and compares the call log (stand-in calls, debugger messages,
# exit code) with the expected one. With TESTBED_BLESS=1 in the environment
# (testbed/nodair/bless.sh) it writes the call log as the expected one instead.
# Usage: run_scenario.sh WINE_RUN APP_DIR TOOLS_DIR UTILITY_DIR WORK_DIR SCENARIO EXPECTED
# The scenario's "run" line, if any, gives the rest of the command line;
# @VERSION@ in the expected log stands for NODAIR_VERSION.
set -euo pipefail
wine_run="$1"; app="$2"; tools="$3"; utility="$4"; work="$5"; scenario="$6"; expected="$7"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../wine/wine_common.sh"
require_test_bed
limit_ms=240000  # a scenario takes well under a second; room for a loaded machine

rm -rf "$work"; mkdir -p "$work"
prepare_scenario "$scenario" "$work/scenario" "$utility"
arguments=$(sed -n 's/^run\( \(.*\)\)\?$/\2/p' "$scenario" | head -1)
command_line="\"$(winpath "$app/Nodair.exe")\"${arguments:+ $arguments}"

export NODAIR_SCENARIO NODAIR_CALL_LOG
NODAIR_SCENARIO=$(winpath "$work/scenario")
NODAIR_CALL_LOG=$(winpath "$work/calls.log")
: > "$work/calls.log"
run_wine_tool "$work/wine.out" "$wine_run" "$tools/nodair_run.exe" "$NODAIR_CALL_LOG" "$limit_ms" -raw "$command_line"

# @VERSION@ in the expected log stands for NODAIR_VERSION.
if [ "${TESTBED_BLESS:-0}" = 1 ]; then
    bless_expected "$work/calls.log" "$expected" "$work/wine.out"
elif [ ! -f "$expected" ]; then
    echo "no expected call log $expected: write it with testbed/nodair/bless.sh $(basename "${scenario%.scenario}")"
    exit 1
elif sed "s/@VERSION@/${NODAIR_VERSION:-}/g" "$expected" > "$work/expected.log" &&
    diff -u "$work/expected.log" "$work/calls.log"; then
    echo "call log matches $(basename "$expected") ($(wc -l < "$expected") lines)"
else
    echo "call log differs from $expected (got: $work/calls.log)"
    report_test_bed "$work/calls.log" "$work/wine.out"
    exit 1
fi
