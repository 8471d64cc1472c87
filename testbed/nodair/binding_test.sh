#!/usr/bin/env bash
# Nodair binds to the simulator library through its manifest: with
# SimConnect.dll only inside the private assembly's folder (where the plain
# DLL search does not look), it starts; with the assembly at another version,
# or without the headset library, it does not.
# Usage: binding_test.sh WINE_RUN APP_DIR TOOLS_DIR WORK_DIR
set -euo pipefail
wine_run="$1"; app="$2"; tools="$3"; work="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../wine/wine_common.sh"
require_test_bed
limit_ms=150000  # per run; each takes about a second
assembly="Microsoft.FlightSimulator.SimConnect "
status=0

rm -rf "$work"; mkdir -p "$work"
printf 'sim clock 100000\nsim at 1 quit\n' > "$work/scenario"
export NODAIR_SCENARIO
NODAIR_SCENARIO=$(winpath "$work/scenario")

layout() {  # name: the program and headset library, the assembly in its folder
    mkdir -p "$work/$1/$assembly"
    cp "$app/Nodair.exe" "$app/KestoDevice_DLL.dll" "$work/$1/"
    cp "$app/SimConnect.dll" "$app/$assembly.manifest" "$work/$1/$assembly/"
}
run() {  # name expected-last-line
    local log="$work/$1.log"
    : > "$log"
    NODAIR_CALL_LOG=$(winpath "$log") run_wine_tool "$work/$1.wine.out" "$wine_run" "$tools/nodair_run.exe" \
        "$(winpath "$log")" "$limit_ms" "$(winpath "$work/$1/Nodair.exe")" /noConsole
    local last first
    last=$(tail -1 "$log"); first=$(head -1 "$log")
    if [ "$last" = "$2" ] && { [ "$2" = "exit 0" ] || [ "$first" = "$2" ]; }; then
        echo "ok   $1: $last"
    else
        echo "FAIL $1: expected '$2' as the outcome, log:"; sed 's/^/  /' "$log"; status=1
        report_test_bed "$log" "$work/$1.wine.out"
    fi
}

layout assembly-folder
[ ! -e "$work/assembly-folder/SimConnect.dll" ]
run assembly-folder "exit 0"
grep -q '^sim Open name="Nodair"' "$work/assembly-folder.log" || { echo "FAIL the stand-in was not called"; status=1; }

layout other-version
sed -i 's/version="10.0.60905.0"/version="10.0.61259.0"/' "$work/other-version/$assembly/$assembly.manifest"
run other-version "exit 3221225781"  # STATUS_DLL_NOT_FOUND: not started

layout no-headset-library
rm "$work/no-headset-library/KestoDevice_DLL.dll"
run no-headset-library "exit 3221225781"
exit $status
