#!/usr/bin/env bash
# Nodair under Wine with the do-it-yourself headset library on COM1, which
# the prefix maps to a pty made by socat; the shipped recording plays into
# it at its own rate. The call log is then checked against orvo_replay with
# the settings of the app folder's KestoDevice_DLL.ini: DEFAULTS names them
# (real: the library's own, orvoahrs; real-orvomath: Orvomath's).
#   follow: the recording plays from the port's opening for FED seconds,
#           then the port goes away; a re-centre comes while it is gone,
#           after which the port returns with the recording from its start.
#   retry:  no port at start; once the failed-connection item is there the
#           port appears, and a scripted retry connects.
# Usage: run_nodair.sh follow|retry WINE_RUN APP_DIR TOOLS_DIR WORK_DIR PTY_LINK
#                      RECORDING ORVO_REPLAY PYTHON SCENARIO FED_SECONDS [DEFAULTS]
set -euo pipefail
mode="$1"; wine_run="$2"; app="$3"; tools="$4"; work="$5"; pty="$6"
recording="$7"; replay="$8"; python="$9"; scenario="${10}"; fed="${11}"; defaults="${12:-real}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../wine/wine_common.sh"

[ -x "$replay" ] || { echo "no orvo_replay at $replay (build the linux preset first)"; exit 1; }
command -v socat >/dev/null || { echo "socat is not installed (scripts/install-deps.sh)"; exit 1; }
target="$(readlink "$WINEPREFIX/dosdevices/com1" || true)"
[ "$target" = "$pty" ] || { echo "COM1 of $WINEPREFIX leads to '$target', not $pty"; exit 1; }

rm -rf "$work"; mkdir -p "$work"
rm -f "$pty"
children=()
cleanup() {
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -f "$pty"
}
trap cleanup EXIT

# socat makes the pty and starts the player once the port is opened.
play() {
    local seconds="$1"
    socat PTY,link="$pty",raw,echo=0,wait-slave \
        SYSTEM:"exec '$python' '$here/feed_recording.py' --seconds $seconds '$recording'" 2>>"$work/socat.err" &
    children+=($!)
    for _ in $(seq 200); do [ -L "$pty" ] && return 0; sleep 0.05; done
    echo "socat made no pty at $pty"; exit 1
}
# Waits until the call log has a line with the text (or Nodair ended).
wait_for() {
    local text="$1"
    while ! grep -qF -- "$text" "$work/calls.log"; do
        kill -0 "$nodair" 2>/dev/null || { echo "Nodair ended before: $text"; return 1; }
        sleep 0.1
    done
}

"$replay" --defaults "$defaults" --signs 1,-1,-1 --quiet "$recording" "$work/reference.csv"
cp "$scenario" "$work/scenario"
arguments=$(sed -n 's/^run\( \(.*\)\)\?$/\2/p' "$scenario" | head -1)
export NODAIR_SCENARIO NODAIR_CALL_LOG
NODAIR_SCENARIO=$(winpath "$work/scenario")
NODAIR_CALL_LOG=$(winpath "$work/calls.log")
: > "$work/calls.log"

[ "$mode" = follow ] && play "$fed"
"$wine_run" "$tools/nodair_run.exe" "$NODAIR_CALL_LOG" 400000 -raw \
    "\"$(winpath "$app/Nodair.exe")\"${arguments:+ $arguments}" </dev/null >"$work/wine.out" 2>&1 &
nodair=$!
children+=($nodair)
case "$mode" in
follow)
    wait_for 'sim deliver event group=1 id=2 data=0'
    play 40
    ;;
retry)
    wait_for 'text="Halvex Connection Failed, Click To Try Again"'
    play "$fed"
    ;;
*) echo "unknown mode $mode"; exit 2 ;;
esac
wait "$nodair" || true
echo "call log: $work/calls.log ($(wc -l < "$work/calls.log") lines)"
"$python" "$here/check_camera.py" "$mode" "$work/reference.csv" "$work/calls.log" --fed-seconds "$fed"
