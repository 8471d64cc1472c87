#!/usr/bin/env bash
# Measures Nodair under Wine against the stand-ins (not a test): camera
# updates per second and the program's CPU use over a run of 20 seconds.
# Usage: scripts/bench-nodair.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR  a mingw build with the test bed (default build/mingw; build it
#              with cmake --preset mingw && cmake --build --preset mingw)
#   SECONDS    length of the run, 1 to 3600 (default 20)
#   --help     this text; --version the project version
# Prints the figures; works in BUILD_DIR/testbed/bench (scenario, calls.log)
# with the Wine prefix BUILD_DIR/wineprefix-bench.
# Exit codes: 0 figures printed, 1 no build or no figures, 2 a bad argument.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/script_options.sh"
who=bench-nodair.sh
answer_help_and_version "$@"
for a in "$@"; do
    [[ "$a" != -* ]] || refuse_argument "unknown option $a"
done
[ $# -le 2 ] || refuse_argument "unexpected argument $3"
seconds="${2:-20}"
[[ "$seconds" =~ ^[0-9]{1,4}$ ]] && [ "$seconds" -ge 1 ] && [ "$seconds" -le 3600 ] ||
    refuse_argument "SECONDS: '$seconds' is not a whole number from 1 to 3600"
[ -d "${1:-$root/build/mingw}" ] || { echo "$who: no build folder ${1:-$root/build/mingw}: build the mingw preset first" >&2; exit 1; }
build="$(cd "${1:-$root/build/mingw}" && pwd)"
app="$build/testbed/nodair-app"
[ -f "$app/Nodair.exe" ] || { echo "no $app/Nodair.exe: build the mingw preset first"; exit 1; }

export WINEPREFIX="$build/wineprefix-bench" WINEARCH=win32 WINEDEBUG=-all
work="$build/testbed/bench"
rm -rf "$work"; mkdir -p "$work"
winpath() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }
cat > "$work/scenario" <<SCENARIO
sim quit_after_ms $((seconds * 1000))
headset attitude 1.0 0.5 0.5
headset period 30
SCENARIO
export NODAIR_SCENARIO NODAIR_CALL_LOG
NODAIR_SCENARIO=$(winpath "$work/scenario")
NODAIR_CALL_LOG=$(winpath "$work/calls.log")

# Boot the prefix and start its server first, so that the run measures Nodair.
"$root/testbed/wine/wine-run.sh" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true

echo "Nodair under $(wine --version), ${seconds} s, stand-in simulator and headset, real time"
TIMEFORMAT='%R %U %S'
{ time "$root/testbed/wine/wine-run.sh" "$app/Nodair.exe" /noConsole </dev/null >/dev/null 2>&1 ; } 2> "$work/time.txt"
read -r wall user sys < "$work/time.txt"
stats=$(grep '^sim stats' "$work/calls.log" || true)
[ -n "$stats" ] || { echo "the run left no figures in $work/calls.log"; exit 1; }
value() { echo "$stats" | sed -n "s/.*$1=\([0-9]*\).*/\1/p"; }
updates=$(value camera_updates); elapsed=$(value elapsed_ms)
cpu_user=$(value cpu_user_ms); cpu_kernel=$(value cpu_kernel_ms)
keepalives=$(grep -c '^kesto KeepAlive' "$work/calls.log" || true)

awk -v u="$updates" -v e="$elapsed" -v cu="$cpu_user" -v ck="$cpu_kernel" -v w="$wall" -v lu="$user" -v ls="$sys" \
    -v k="$keepalives" 'BEGIN {
    printf "camera updates:        %d in %.2f s = %.1f per second (a 20 ms sleep per cycle allows at most 50)\n", u, e / 1000, u / (e / 1000)
    printf "mean cycle:            %.2f ms\n", e / u
    printf "keep-alives:           %d (period 30 s)\n", k
    printf "CPU, Windows view:     user %.2f s + kernel %.2f s = %.2f%% of one core (GetProcessTimes at close)\n", cu / 1000, ck / 1000, 100 * (cu + ck) / e
    printf "CPU, Linux view:       user %.2f s + sys %.2f s over %.2f s wall = %.2f%% of one core (whole wine process, start-up included)\n", lu, ls, w, 100 * (lu + ls) / w
}'
WINEPREFIX="$build/wineprefix-bench" wineserver -k 2>/dev/null || true
