#!/usr/bin/env bash
# Rounds of the do-it-yourself library's whole life through its Microsoft
# names under Wine: without a port every operator new gives null; with one
# every round connects, gets a sample and the day-long keep-alive period.
# Either way the threads, handles and heap bytes after the last round are
# those after the second (the first may warm Wine's own caches up).
# check_probe: NodairCheck.exe /probe beside the library, with the port,
# finds everything in place and reads the board; check_probe_no_port:
# without the port it prints the library's own reason.
# Usage: probe_test.sh no_port|port|check_probe|check_probe_no_port WINE_RUN PROBE DLL WORK_DIR PTY_LINK ROUNDS
set -euo pipefail
mode="$1"; wine_run="$2"; probe="$3"; dll="$4"; work="$5"; pty="$6"; rounds="$7"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../wine/wine_common.sh"
target="$(readlink "$WINEPREFIX/dosdevices/com1" || true)"
[ "$target" = "$pty" ] || { echo "COM1 of $WINEPREFIX leads to '$target', not $pty"; exit 1; }

rm -rf "$work"; mkdir -p "$work"
rm -f "$pty"
board=""
cleanup() { [ -z "$board" ] || kill "$board" 2>/dev/null || true; rm -f "$pty"; }
trap cleanup EXIT
if [ "$mode" != no_port ] && [ "$mode" != check_probe_no_port ]; then
    # A board printing one level reading 100 times a second; the pty stays
    # while the library opens and closes it.
    # (in a script: socat's address syntax takes commas for itself)
    # It ends once socat is gone (its write fails).
    printf '%s\n' 'while echo "0.1,-0.2,0.05,0.01,-0.02,-1.0,20.0,1.0,40.0"; do sleep 0.01; done' \
        > "$work/board.sh"
    socat PTY,link="$pty",raw,echo=0 SYSTEM:"exec sh '$work/board.sh'" 2>"$work/socat.err" &
    board=$!
    for _ in $(seq 200); do [ -L "$pty" ] && break; sleep 0.05; done
    [ -L "$pty" ] || { echo "socat made no pty at $pty"; exit 1; }
fi

if [ "$mode" = check_probe ]; then
    status=0
    "$wine_run" "$(dirname "$dll")/NodairCheck.exe" /probe </dev/null >"$work/check.out" 2>"$work/wine.err" || status=$?
    cat "$work/check.out"
    for want in "ok   KestoDevice_DLL.dll exports the 8 members of class KestoDevice" "ok   probe: " \
            "keep-alive period 86400 s" "ok   Nodair would start."; do
        grep -qF -- "$want" "$work/check.out" || { echo "FAIL no line with: $want"; exit 1; }
    done
    [ "$status" -eq 0 ] || { echo "FAIL NodairCheck exit code $status"; exit 1; }
    echo "ok: NodairCheck finds the library and reads the board"
    exit 0
fi
if [ "$mode" = check_probe_no_port ]; then
    status=0
    "$wine_run" "$(dirname "$dll")/NodairCheck.exe" /probe </dev/null >"$work/check.out" 2>"$work/wine.err" || status=$?
    tr -d '\r' <"$work/check.out" >"$work/check.txt"
    cat "$work/check.txt"
    # The port of the tests' settings file, and the system's error code.
    grep -qx 'WARN probe: the headset could not be opened: cannot open COM1 at 115200 baud (error [0-9]*)' \
        "$work/check.txt" || { echo "FAIL no line with the library's own reason"; exit 1; }
    ! grep -q 'Halvex.exe is not running\.$' "$work/check.txt" || { echo "FAIL the general hint instead"; exit 1; }
    [ "$status" -eq 2 ] || { echo "FAIL NodairCheck exit code $status, expected 2"; exit 1; }
    echo "ok: NodairCheck gives the library's reason"
    exit 0
fi
"$wine_run" "$probe" "$(winpath "$dll")" "$rounds" </dev/null >"$work/probe.out" 2>"$work/wine.err" || true
cat "$work/probe.out"
if [ "$mode" = port ]; then want="new=object sample=yes period=86400"; else want="new=null"; fi
"${ORVO_PYTHON:-/usr/bin/python3}" "$(dirname "${BASH_SOURCE[0]}")/check_rounds.py" "$work/probe.out" "$rounds" "$want"
