#!/usr/bin/env bash
# One run of Nodair by hand under Wine, against the stand-ins and a scenario
# from testbed/nodair/scenarios/ (default camera_values: four camera updates,
# then the simulator quits). Prints the call log and where it went.
# Usage: testbed/nodair/manual_run.sh [SCENARIO] [NODAIR ARGUMENT...]
#   Without arguments after the scenario, its "run" line gives them.
#   NODAIR_APP_DIR  the program beside the stand-ins (default build/mingw/testbed/nodair-app)
#   WINEPREFIX      default build/mingw/wineprefix-manual (made on first use, about half a minute)
#   --help          this text; --version the project version
# Needs the mingw build (cmake --preset mingw && cmake --build --preset mingw).
# Writes build/mingw/manual-run/ (scenario, calls.log).
# Exit codes: Nodair's exit code, 2 a bad argument or no build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$root/testbed/wine/wine_common.sh"
. "$root/scripts/script_options.sh"
who=manual_run.sh
case "${1:-}" in
-h | --help | --version) answer_help_and_version "$1" ;;
-*) refuse_argument "unknown option $1" ;;
esac
scenario="${1:-$here/scenarios/camera_values.scenario}"
[ $# -gt 0 ] && shift
[ -f "$scenario" ] || { echo "manual_run.sh: no scenario file $scenario" >&2; exit 2; }
app="${NODAIR_APP_DIR:-$root/build/mingw/testbed/nodair-app}"
[ -f "$app/Nodair.exe" ] || { echo "manual_run.sh: no $app/Nodair.exe (cmake --preset mingw && cmake --build --preset mingw)" >&2; exit 2; }
export WINEPREFIX="${WINEPREFIX:-$root/build/mingw/wineprefix-manual}"
[ -f "$WINEPREFIX/system.reg" ] || echo "making the Wine prefix $WINEPREFIX (first run only, about half a minute) ..."

work="$root/build/mingw/manual-run"
mkdir -p "$work"
prepare_scenario "$scenario" "$work/scenario" "$root/build/mingw/testbed/nodair/utility"
if [ $# -eq 0 ]; then
    read -r -a args <<<"$(sed -n 's/^run\( \(.*\)\)\?$/\2/p' "$scenario" | head -1)"
    set -- "${args[@]}"
fi
export NODAIR_SCENARIO NODAIR_CALL_LOG
NODAIR_SCENARIO=$(winpath "$work/scenario")
NODAIR_CALL_LOG=$(winpath "$work/calls.log")
: > "$work/calls.log"
echo "Nodair.exe $* with scenario $scenario"
status=0
"$root/testbed/wine/wine-run.sh" "$app/Nodair.exe" "$@" || status=$?
cat "$work/calls.log"
echo "exit code $status; call log: $work/calls.log"
exit "$status"
