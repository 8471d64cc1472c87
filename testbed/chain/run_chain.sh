#!/usr/bin/env bash
# Runs the chain once: Nodair.exe under Wine with the virtual headset (the
# rig's simulated head, sensors and Orvomath inside KestoDevice_DLL.dll) and
# the simulator stand-in, which quits after the given time; then reports the
# camera attitude against the true head.
# Usage: run_chain.sh --app APP_DIR --work WORK_DIR [--motion NAME] [--seed N]
#                     [--seconds S] [--progress S] [--no-plot] [--check LIMITS]
#   --work      the run's folder; emptied first (the folder itself is kept)
#   --motion    a motion of the virtual headset (default standard); an unknown
#               name stops the headset at once, with its message
#   --seed      0 to 999999999999999999 (default 1)
#   --seconds   1 to 3600: the simulator stand-in quits after this (default 33)
#   --progress  seconds between progress lines, 1 to 600 (default 3)
# WINEPREFIX as for testbed/wine/wine-run.sh; CHAIN_PYTHON picks the Python
# (default /usr/bin/python3, which has Debian's matplotlib). SIGTERM, SIGHUP
# and SIGINT end Nodair.exe, then this script.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$here/chain_options.sh"
who=run_chain.sh
usage() { sed -n '6,13p' "$0" | sed 's/^# \{0,1\}//'; }
app="" work="" motion="standard" seed=1 seconds=33 every=3 plot=1 limits=""
while [ $# -gt 0 ]; do
    case "$1" in
    -h | --help) usage; exit 0 ;;
    --no-plot) plot=0; shift; continue ;;
    --app | --work | --motion | --seed | --seconds | --progress | --check)
        [ $# -ge 2 ] || { echo "run_chain.sh: $1 needs a value" >&2; exit 2; } ;;
    *) echo "run_chain.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
    esac
    case "$1" in
    --app) app="$2" ;;
    --work) work="$2" ;;
    --motion) motion="$2" ;;
    --seed) seed="$2" ;;
    --seconds) seconds="$2" ;;
    --progress) every="$2" ;;
    --check) limits="$2" ;;
    esac
    shift 2
done
[ -n "$app" ] && [ -n "$work" ] || { echo "run_chain.sh: --app and --work are needed" >&2; usage >&2; exit 2; }
[ -n "$motion" ] || { echo "run_chain.sh: --motion: empty name" >&2; exit 2; }
check_seed "$seed" && check_seconds "$seconds" && check_progress "$every" || exit 2
[ -f "$app/Nodair.exe" ] && [ -f "$app/KestoDevice_DLL.dll" ] || { echo "run_chain.sh: no chain app in $app" >&2; exit 1; }
python="${CHAIN_PYTHON:-/usr/bin/python3}"
report="$here/chain_report.py"

winpath() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }
mkdir -p "$work"
find "$work" -mindepth 1 -delete
work="$(cd "$work" && pwd)"
quit_ms=$(milliseconds_of "$seconds")
cat > "$work/scenario" <<SCENARIO
sim quit_after_ms $quit_ms
headset period 30
SCENARIO
: > "$work/calls.log"
export NODAIR_SCENARIO NODAIR_CALL_LOG ORVO_CHAIN_LOG ORVO_CHAIN_MOTION="$motion" ORVO_CHAIN_SEED="$seed"
NODAIR_SCENARIO=$(winpath "$work/scenario")
NODAIR_CALL_LOG=$(winpath "$work/calls.log")
ORVO_CHAIN_LOG=$(winpath "$work/headset.csv")

# A stand-in that stopped says why in the call log.
stopped() { grep '^standin STOPPED' "$work/calls.log" | sed 's/^standin STOPPED /chain: a stand-in stopped: /'; }

pid=""
# Nodair.exe (the wine process started here) first, then this script.
stop_chain() {
    trap '' INT TERM HUP
    if [ -n "$pid" ]; then
        kill -TERM "$pid" 2>/dev/null || true
        for ((i = 0; i < 20; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    echo "chain: stopped by SIG$1 (call log: $work/calls.log)"
    exit "$2"
}
trap 'stop_chain INT 130' INT
trap 'stop_chain TERM 143' TERM
trap 'stop_chain HUP 129' HUP

echo "chain: motion $motion, seed $seed, ${seconds} s; Nodair.exe under $(wine --version 2>/dev/null || echo Wine)"
"$root/testbed/wine/wine-run.sh" "$app/Nodair.exe" /noConsole </dev/null >"$work/wine.out" 2>&1 &
pid=$!
limit=$((quit_ms / 1000 + 120))  # a first run also makes the Wine prefix
echo "chain: waiting for the simulator stand-in to quit after ${seconds} s and Nodair.exe to end (limit $limit s)"
started=$SECONDS waited=0
while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    waited=$((SECONDS - started))
    if grep -q '^standin STOPPED' "$work/calls.log"; then break; fi
    if [ $((waited % every)) -eq 0 ]; then "$python" "$report" progress "$work/headset.csv" "$work/calls.log"; fi
    if [ "$waited" -gt "$limit" ]; then
        echo "chain: Nodair did not end within $limit s; stopping it"
        kill "$pid" 2>/dev/null || true
        break
    fi
done
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ] || grep -q '^standin STOPPED' "$work/calls.log"; then
    stopped
    echo "chain: Nodair.exe ended with exit code $status (wine output: $work/wine.out, call log: $work/calls.log)"
    exit 1
fi
grep -q '^sim deliver quit' "$work/calls.log" || { echo "chain: the simulator stand-in never quit (call log: $work/calls.log)"; exit 1; }

args=(report "$work/headset.csv" "$work/calls.log")
[ "$plot" -eq 1 ] && args+=(--plot "$work/chain.png")
[ -n "$limits" ] && args+=(--check "$limits")
"$python" "$report" "${args[@]}"
