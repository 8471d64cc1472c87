#!/usr/bin/env bash
# The main job: the whole chain. A simulated head moves through one of the
# rig's motions; its simulated sensors feed Orvomath inside a virtual headset
# (KestoDevice_DLL.dll); Nodair.exe runs under Wine, polls it and sets the
# camera of a stand-in simulator. Ends with the camera's attitude error
# against the true head and a plot.
#
# Usage: scripts/run.sh [--motion NAME] [--seed N] [--seconds S]
#   --motion NAME  the head motion (default standard); --help lists them
#   --seed N       seed of the sensor noise and drift, 0 to 999999999999999999 (default 1)
#   --seconds S    how long the simulator runs, 1 to 3600 (default: the motion's
#                  duration plus 1 s)
#   --help         this text and the motions; --version the project version
# Installs what it needs (scripts/install-deps.sh run), then builds into
# build/chain-tools (the motion list tool) and build/mingw (the Windows side).
# Each run gets its own folder build/mingw/chain-run/MOTION-seedN-TIME/
# (headset.csv, calls.log, chain.png, the stand-ins' scenario, wine.out);
# build/mingw/chain-run/latest points to the newest.
# One run at a time in a checkout (they share the build folders and the Wine
# prefix): a second one waits for the first (lock: build/run.lock).
# CHAIN_BUILD_DIR builds in another folder instead of the mingw preset's.
# WINEPREFIX: by default the build folder's wineprefix-chain, whose Wine
# programs the run ends when it ends; a prefix given is left to its server.
# Ctrl-C, SIGTERM and SIGHUP stop the run and every program it started.
# Exit codes: 0 the run completed, 1 a build, Wine or the run failed,
# 2 a bad option or an unknown motion.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
. testbed/chain/chain_options.sh
. scripts/script_options.sh
who=run.sh

tools="$root/build/chain-tools"
motions_tool="$tools/testbed/chain/chain_motions"
# The host tool that knows the chain's motions (a native build of a few files).
build_motions_tool() {
    command -v cmake >/dev/null && command -v ninja >/dev/null && command -v g++ >/dev/null || return 1
    mkdir -p "$root/build"
    { cmake -S "$root" -B "$tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_TESTBED=ON &&
        cmake --build "$tools" --target chain_motions; } >"$tools.log" 2>&1 || { cat "$tools.log" >&2; return 1; }
}

usage() {
    script_usage | sed -n '/^Usage:/,$p'
    echo
    if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null || ! command -v g++ >/dev/null; then
        echo "Motions: listed once CMake, Ninja and g++ are installed (scripts/install-deps.sh run)."
    elif build_motions_tool; then
        echo "Motions (name, seconds):"
        "$motions_tool" | awk '{ printf "  %-10s %5.1f\n", $1, $2 }'
    else
        echo "Motions: the motion list tool did not build (log: $tools.log)."
        return 1
    fi
}

motion="standard" seed=1 seconds=""
while [ $# -gt 0 ]; do
    case "$1" in
    -h | --help) usage; exit $? ;;
    --version) echo "$who $(project_version)"; exit 0 ;;
    --motion | --seed | --seconds)
        [ $# -ge 2 ] || refuse_argument "$1 needs a value" ;;
    *) refuse_argument "unknown argument $1" ;;
    esac
    case "$1" in
    --motion) motion="$2" ;;
    --seed) seed="$2" ;;
    --seconds) seconds="$2" ;;
    esac
    shift 2
done
check_seed "$seed" || exit 2
[ -z "$seconds" ] || check_seconds "$seconds" || exit 2

# The lock is held on descriptor 9 until this script ends; the programs
# started below do not inherit it (a Wine server would hold it on).
mkdir -p "$root/build"
lock="$root/build/run.lock"
exec 9<>"$lock"
if ! flock -n 9; then
    holder=""
    read -r holder <"$lock" || true
    # Read before the holder wrote its own: an ended run's.
    [[ "$holder" =~ ^[0-9]+$ ]] && kill -0 "$holder" 2>/dev/null || holder="?"
    echo "run.sh: waiting for the run started by PID $holder to finish (lock: $lock) ..."
    flock 9
fi
printf '%-20s\n' "$$" 1<>"$lock"

log=$(mktemp)
chain_pid="" own_prefix=0
# Ends the Wine programs of the run's own prefix (the lock says no other run uses it).
end_wine() {
    [ "$own_prefix" -eq 1 ] || return 0
    end_prefix_processes "$WINEPREFIX" 9>&- || echo "run.sh: Wine programs of $WINEPREFIX are still running"
}
stop_run() {
    trap '' INT TERM HUP
    echo "run.sh: stopped by SIG$1; ending the run's programs"
    if [ -n "$chain_pid" ]; then
        kill -TERM "$chain_pid" 2>/dev/null || true
        wait "$chain_pid" 2>/dev/null || true
    fi
    end_wine
    exit "$2"
}
trap 'rm -f "$log"' EXIT
trap 'stop_run INT 130' INT
trap 'stop_run TERM 143' TERM
trap 'stop_run HUP 129' HUP

bash scripts/install-deps.sh run
build_motions_tool || { echo "run.sh: could not build the motion list tool"; exit 1; }
if ! line=$("$motions_tool" "$motion" 2>&1); then
    echo "run.sh: $line (see --help)" >&2
    exit 2
fi
duration=${line##* }
[ -n "$seconds" ] || seconds=$(awk -v d="$duration" 'BEGIN { s = d + 1; print (s == int(s)) ? s : sprintf("%.1f", s) }')

echo "building the Windows side (MinGW cross build) ..."
if [ -n "${CHAIN_BUILD_DIR:-}" ]; then
    build="$CHAIN_BUILD_DIR"
    configure=(cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake")
    compile=(cmake --build "$build" --target chain_app)
else
    build="$root/build/mingw"
    configure=(cmake --preset mingw)
    compile=(cmake --build --preset mingw --target chain_app)
fi
if ! { "${configure[@]}" && "${compile[@]}"; } >"$log" 2>&1; then
    cat "$log"; echo "run.sh: the build failed"; exit 1
fi
build="$(cd "$build" && pwd)"

. testbed/wine/wine_common.sh
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="$build/wineprefix-chain"
    own_prefix=1
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "making the Wine prefix $WINEPREFIX (first run only, about half a minute) ..."
    made=$SECONDS
    testbed/wine/wine-run.sh cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
    [ -f "$WINEPREFIX/system.reg" ] || { echo "run.sh: Wine made no prefix at $WINEPREFIX"; exit 1; }
    echo "Wine prefix made in $((SECONDS - made)) s"
fi

runs="$build/chain-run"
mkdir -p "$runs"
# A folder of its own: mkdir fails on one that exists, so the next suffix is tried.
base="$runs/$motion-seed$seed-$(date +%Y%m%d-%H%M%S)"
work="$base" n=1
until mkdir "$work" 2>/dev/null; do
    [ -e "$work" ] || { echo "run.sh: cannot make the run folder $work"; exit 1; }
    work="$base-$n" n=$((n + 1))
done
ln -sfn "$(basename "$work")" "$runs/latest"
echo "run folder: $work (also $runs/latest)"
status=0
# In the background, so that a signal is taken at once (wait returns).
bash testbed/chain/run_chain.sh --app "$build/testbed/chain/app" --work "$work" --progress 3 \
    --motion "$motion" --seed "$seed" --seconds "$seconds" 9>&- &
chain_pid=$!
wait "$chain_pid" || status=$?
chain_pid=""
# Leave no Wine server behind.
end_wine
exit $status
