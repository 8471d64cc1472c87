#!/usr/bin/env bash
# scripts/run.sh as a user runs it, with the short check motion, building in
# a folder of its own (CHAIN_BUILD_DIR) with its own Wine prefix there.
#   together    three runs: two started at once, a third 3 s into the chain
#               of one; each ends 0 in a folder of its own, counting only its
#               own camera updates, and a run that waited said for whom
#   terminated  SIGTERM to run.sh while the chain runs: within a minute no
#               process of its process group or of its prefix is left
# Usage: run_script_test.sh together|terminated ROOT WORK
set -euo pipefail
mode="$1" root="$2" work="$3"
. "$root/testbed/wine/wine_common.sh"
build="$work/build"
prefix="$build/wineprefix-chain"
out="$work/$mode"
rm -rf "$out"; mkdir -p "$out"
# A first run builds the Windows side and makes the prefix.
first_limit=1800
run_limit=900

started=()
# Each run.sh in a process group of its own (setsid), so that what is left
# of it can be found and ended at the end; NAME.pid its id, NAME.rc its exit
# status once it ended.
start_run() {
    local name="$1"; shift
    (
        # shellcheck disable=SC2016
        env -u WINEPREFIX -u TESTBED_WINE_FIXTURE CHAIN_BUILD_DIR="$build" setsid bash -c 'echo $$ >"$0"; exec bash "$@"' "$out/$name.pid" \
            "$root/scripts/run.sh" --motion check "$@" </dev/null >"$out/$name.out" 2>&1 && code=0 || code=$?
        echo "$code" >"$out/$name.rc"
    ) &
    until [ -s "$out/$name.pid" ]; do sleep 0.1; done
    started+=("$(cat "$out/$name.pid")")
}
group_left() { pgrep -g "$1" 2>/dev/null || true; }
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        [ -z "$(group_left "$pid")" ] || kill -KILL -- "-$pid" 2>/dev/null || true
    done
    end_prefix_processes "$prefix" >/dev/null || true
}
trap cleanup EXIT

# Waits up to $2 s until the command $3... succeeds, saying what for.
wait_until() {
    local what="$1" limit="$2" start=$SECONDS; shift 2
    echo "waiting for $what (limit $limit s) ..."
    until "$@"; do
        if [ $((SECONDS - start)) -ge "$limit" ]; then
            echo "FAIL: no $what within $limit s"
            return 1
        fi
        sleep 1
    done
    echo "  after $((SECONDS - start)) s"
}
# A chain's first progress line, about 3 s into its run.
chain_running() {
    local name
    for name in "$@"; do grep -q ' s  camera updates ' "$out/$name.out" && return 0; done
    return 1
}
ended() {
    local name
    for name in "$@"; do [ -s "$out/$name.rc" ] || return 1; done
}
fail() { echo "FAIL: $*"; status=1; }
show() { echo "--- $1.out"; sed 's/^/  /' "$out/$1.out"; }
status=0

case "$mode" in
together)
    start_run a --seed 7
    start_run b --seed 7
    wait_until "a chain of the first two to run" "$first_limit" chain_running a b
    start_run c --seed 7
    wait_until "the three runs to end" $((3 * run_limit)) ended a b c
    folders=()
    for name in a b c; do
        show "$name"
        code=$(cat "$out/$name.rc")
        [ "$code" -eq 0 ] || fail "run $name ended with $code"
        folder=$(sed -n 's/^run folder: \([^ ]*\) .*/\1/p' "$out/$name.out")
        [ -n "$folder" ] && [ -s "$folder/calls.log" ] || { fail "run $name names no run folder with a call log"; continue; }
        folders+=("$folder")
        # About 50 updates a second alone; two runs counted give twice that.
        rate=$(sed -n 's/^camera updates: .* = \([0-9.]*\) per second.*/\1/p' "$out/$name.out")
        awk -v r="${rate:-0}" 'BEGIN { exit !(r > 20 && r < 75) }' || fail "run $name: ${rate:-no} camera updates a second"
    done
    [ "$(printf '%s\n' "${folders[@]}" | sort -u | wc -l)" -eq 3 ] || fail "the runs did not get a folder each: ${folders[*]}"
    # Two of them found another running and named it.
    waited=0
    for name in a b c; do
        holder=$(sed -n 's/^run.sh: waiting for the run started by PID \([0-9]*\) to finish.*/\1/p' "$out/$name.out")
        [ -n "$holder" ] || continue
        waited=$((waited + 1))
        [[ " ${started[*]} " == *" $holder "* ]] || fail "run $name waited for PID $holder, not one of the runs ${started[*]}"
    done
    [ "$waited" -ge 2 ] || fail "$waited runs said they waited for another; 2 should have"
    ;;
terminated)
    start_run r --seconds 300
    pid=${started[0]}
    nodair_running() {
        local p
        for p in $(prefix_processes "$prefix"); do
            tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q 'Nodair\.exe' && return 0
        done
        return 1
    }
    wait_until "Nodair.exe to run in the chain" "$first_limit" nodair_running
    sleep 3
    kill -TERM "$pid"
    gone() { [ -s "$out/r.rc" ] && [ -z "$(group_left "$pid")" ] && [ -z "$(prefix_processes "$prefix")" ]; }
    # shellcheck disable=SC2046
    wait_until "every process of the run to end after SIGTERM" 60 gone ||
        fail "left: $(describe_processes $(group_left "$pid") $(prefix_processes "$prefix"))"
    code=$(cat "$out/r.rc" 2>/dev/null || echo none)
    [ "$code" = 143 ] || fail "run.sh ended with $code after SIGTERM, not 143"
    show r
    ;;
*)
    echo "usage: run_script_test.sh together|terminated ROOT WORK"; exit 2 ;;
esac
[ "$status" -eq 0 ] && echo "PASS: $mode"
exit "$status"
