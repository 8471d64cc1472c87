#!/usr/bin/env bash
# Runs Nodair under a pseudo-terminal, where Wine gives it a console, and
# checks that every message reaches the console in order, each line once.
# With TESTBED_BLESS=1 it writes the console text as the expected one instead.
# Usage: console_test.sh WINE_RUN APP_DIR UTILITY_DIR WORK_DIR SCENARIO EXPECTED_CONSOLE
set -euo pipefail
wine_run="$1"; app="$2"; utility="$3"; work="$4"; scenario="$5"; expected="$6"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../wine/wine_common.sh"
require_test_bed

rm -rf "$work"; mkdir -p "$work"
prepare_scenario "$scenario" "$work/scenario" "$utility"
export NODAIR_SCENARIO NODAIR_CALL_LOG
NODAIR_SCENARIO=$(winpath "$work/scenario")
NODAIR_CALL_LOG=$(winpath "$work/calls.log")
# The scenario's "run" line, if any, gives the arguments (words without quotes).
read -r -a arguments <<<"$(sed -n 's/^run\( \(.*\)\)\?$/\2/p' "$scenario" | head -1)"
printf -v command '%q ' "$wine_run" "$app/Nodair.exe" ${arguments[@]+"${arguments[@]}"}
wine_status=0
timeout 300 script -qec "$command" /dev/null < /dev/null > "$work/terminal.raw" 2>&1 || wine_status=$?
# The terminal adds cursor controls and carriage returns; the texts are the rest.
sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$work/terminal.raw" | grep -v '^$' > "$work/console.txt" || true

# @VERSION@ in the expected console stands for NODAIR_VERSION.
if [ "${TESTBED_BLESS:-0}" = 1 ]; then
    bless_expected "$work/console.txt" "$expected" "$work/terminal.raw"
elif sed "s/@VERSION@/${NODAIR_VERSION:-}/g" "$expected" > "$work/expected.console" &&
    diff -u "$work/expected.console" "$work/console.txt"; then
    echo "console shows the $(wc -l < "$expected") expected lines"
else
    echo "console output differs (raw: $work/terminal.raw)"
    [ "$wine_status" -eq 124 ] && echo "note: the run was stopped after 300 s"
    report_test_bed "$work/calls.log" "$work/terminal.raw"
    exit 1
fi
