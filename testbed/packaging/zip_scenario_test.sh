#!/usr/bin/env bash
# The zip unpacked into C:\Program Files of a fresh Wine prefix, with the
# stand-ins beside Nodair.exe where a user's machine has the real libraries
# (the headset library in the program's folder, SimConnect as a side-by-side
# assembly), runs one scenario end to end; its NodairCheck.exe finds
# everything in place.
# Usage: zip_scenario_test.sh ZIP WINE_RUN STANDINS_DIR TOOLS_DIR UTILITY_DIR WORK SCENARIO EXPECTED
set -euo pipefail
zip="$1"; wine_run="$2"; standins="$3"; tools="$4"; utility="$5"; work="$6"; scenario="$7"; expected="$8"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${WINEPREFIX:?the prefix fixture sets WINEPREFIX}"

programs="$WINEPREFIX/drive_c/Program Files"
rm -rf "$programs/Nodair" "$programs/Orvomath"
mkdir -p "$programs"
(cd "$programs" && unzip -q "$zip")
app="$programs/Nodair"
cp "$standins/KestoDevice_DLL.dll" "$standins/SimConnect.dll" \
   "$standins/Microsoft.FlightSimulator.SimConnect .manifest" "$app/"
echo "unpacked $(basename "$zip") into $app"
status=0
"$here/../nodair/run_scenario.sh" "$wine_run" "$app" "$tools" "$utility" "$work" "$scenario" "$expected" || status=1

check_rc=0
# With pipefail the pipeline fails with NodairCheck.exe's exit code.
(cd "$app" && "$wine_run" NodairCheck.exe) | tr -d '\r' > "$work/check.out" || check_rc=$?
cat "$work/check.out"
if [ "$check_rc" -eq 0 ] && grep -qx "ok   Nodair would start." "$work/check.out"; then
    echo "ok   NodairCheck.exe from the zip: Nodair would start"
else
    echo "FAIL NodairCheck.exe from the zip (exit $check_rc)"; status=1
fi
exit $status
