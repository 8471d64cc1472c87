#!/usr/bin/env bash
# A scenario file the stand-ins cannot open or parse stops Nodair's run at
# once: exit code 3, the reason on standard error and in the call log.
# Usage: bad_scenario_test.sh CASE WINE_RUN APP_DIR WORK_DIR
set -euo pipefail
case_name="$1"; wine_run="$2"; app="$3"; work="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../wine/wine_common.sh"
require_test_bed

rm -rf "$work"; mkdir -p "$work"
scenario="$work/scenario"
# Each case: the scenario's lines, and what the message must contain.
case "$case_name" in
missing) scenario="$work/no such folder/scenario"; expect="cannot read the file" ;;
unclosed_quote) lines='sim clock 100\nsim at 1 start_utility "Z:\\tmp\\Halvex.exe'; expect="line 2: a quote is not closed" ;;
unknown_owner) lines='# misspelt owner\nsimm open_failures 1'; expect='line 2: unknown first word "simm"' ;;
unknown_keyword) lines='sim opne_failures 1'; expect='line 1: sim "opne_failures" is not one of: open_failures, dispatch_fails, clock, at, quit_after_ms' ;;
too_few_words) lines='sim clock 100\nsim at 3'; expect="line 2: sim at needs at least 2 more word(s)" ;;
bad_number) lines='sim clock 10O0'; expect='"10O0" is not a whole number' ;;
bad_attitude) lines='sim clock 100\nsim at 2 quit\nheadset attitude 0.5 x 0'; expect='"x" is not a finite number' ;;
bad_new) lines='sim clock 100\nsim at 2 quit\nheadset new objekt'; expect='headset new "objekt" is neither object nor null' ;;
*) echo "bad_scenario_test.sh: unknown case $case_name"; exit 2 ;;
esac
[ "$case_name" = missing ] || printf "$lines\n" > "$scenario"

export NODAIR_SCENARIO NODAIR_CALL_LOG
NODAIR_SCENARIO=$(winpath "$scenario")
NODAIR_CALL_LOG=$(winpath "$work/calls.log")
: > "$work/calls.log"
status=0
timeout 240 "$wine_run" "$app/Nodair.exe" /noConsole </dev/null >"$work/stdout" 2>"$work/stderr" || status=$?

fail=0
if [ "$status" -ne 3 ]; then echo "exit code $status, expected 3 (124: still running after 240 s)"; fail=1; fi
if ! grep -qF "stand-in stopped: " "$work/stderr" || ! grep -F "stand-in stopped: " "$work/stderr" | grep -qF "$expect"; then
    echo "standard error lacks 'stand-in stopped: ... $expect':"; cat "$work/stderr"; fail=1
fi
if ! grep '^standin STOPPED ' "$work/calls.log" | grep -qF "$expect"; then
    echo "call log lacks 'standin STOPPED ... $expect':"; cat "$work/calls.log"; fail=1
fi
if grep -q '^sim CameraSetRelative6DOF\|^kesto PollHeadTrackerRawData' "$work/calls.log"; then
    echo "the program ran on after the bad scenario:"; cat "$work/calls.log"; fail=1
fi
[ "$fail" -eq 0 ] && echo "stopped with exit code 3: $(grep '^standin STOPPED ' "$work/calls.log")"
exit "$fail"
