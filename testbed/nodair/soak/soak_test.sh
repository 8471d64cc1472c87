#!/usr/bin/env bash
# Soak: Nodair under Wine against the stand-ins for 100,000 loop cycles on
# the virtual clock, which starts two minutes before the tick counter wraps.
# Failed retries (the utility running, then not), one successful retry, many
# camera toggles and re-centres; handles and memory sampled throughout. The
# call log is checked by check_soak.py, which prints the figures.
# Usage: soak_test.sh PYTHON WINE_RUN APP_DIR TOOLS_DIR UTILITY_DIR WORK_DIR
set -euo pipefail
python="$1"; wine_run="$2"; app="$3"; tools="$4"; utility="$5"; work="$6"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../../wine/wine_common.sh"
require_test_bed

cycles=100000
start_tick=$(( (1 << 32) - 120000 + 7 ))
# Growth allowed over a window's first sample. The heap figure is exact
# (bytes in busy blocks); private bytes and working set move by pages.
allow_handles=2
allow_private=65536
allow_heap=1024
allow_working_set=262144

rm -rf "$work"; mkdir -p "$work"
"$python" "$here/make_soak_scenario.py" --cycles "$cycles" --start-tick "$start_tick" --plan "$work/plan" \
    > "$work/scenario.in"
prepare_scenario "$work/scenario.in" "$work/scenario" "$utility"

export NODAIR_SCENARIO NODAIR_CALL_LOG
NODAIR_SCENARIO=$(winpath "$work/scenario")
NODAIR_CALL_LOG=$(winpath "$work/calls.log")
: > "$work/calls.log"
command_line="\"$(winpath "$app/Nodair.exe")\" /noConsole /keyCenter:shift+r /keyCenter:ctrl+shift+c"
started=$(date +%s%N)
# About 9 s on an idle machine; the limit leaves room for a loaded one.
echo "soak: waiting for Nodair.exe to run $cycles loop cycles (about 9 s idle; the debugger runner's limit 900 s) ..."
run_wine_tool "$work/wine.out" "$wine_run" "$tools/nodair_run.exe" "$NODAIR_CALL_LOG" 900000 -raw "$command_line"
[ -s "$work/calls.log" ] || { report_test_bed "$work/calls.log" "$work/wine.out"; exit 1; }
ended=$(date +%s%N)

echo "run:              $(( (ended - started) / 1000000 )) ms wall time under $(wine --version)," \
     "call log $(wc -l < "$work/calls.log") lines, $(( $(stat -c %s "$work/calls.log") / 1024 )) KiB"
"$python" "$here/check_soak.py" --plan "$work/plan" --start-tick "$start_tick" --keys 2 \
    --allow-handles "$allow_handles" --allow-private "$allow_private" \
    --allow-heap "$allow_heap" --allow-working-set "$allow_working_set" "$work/calls.log"
