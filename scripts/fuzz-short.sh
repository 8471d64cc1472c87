#!/usr/bin/env bash
# Short fuzz run of the library and of the attitude estimator, for the test
# command: builds the libFuzzer harnesses with ASan + UBSan, replays every
# input kept in each one's regressions folder (fuzz/regressions/,
# fuzz/orvoahrs_regressions/), then fuzzes each for ORVO_FUZZ_SECONDS
# (default 60), with a line every 30 s. Exits non-zero on any finding; the input is left in the
# harness's artifacts/ folder and belongs, once the fault is fixed, in its
# regressions folder.
# Usage: scripts/fuzz-short.sh
#   --help     this text; --version the project version
#   ORVO_FUZZ_BUILD    build directory (default build/fuzz), with the corpus,
#                      the logs and artifacts/
#   ORVO_FUZZ_SECONDS  seconds of fuzzing (default 60)
# Exit codes: 0 no finding, 1 a finding or a failed build, 2 a bad option.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/script_options.sh"
. "$root/scripts/progress.sh"
who=fuzz-short.sh
answer_help_and_version "$@"
[ $# -eq 0 ] || refuse_argument "unknown argument $1"
build="${ORVO_FUZZ_BUILD:-$root/build/fuzz}"
seconds="${ORVO_FUZZ_SECONDS:-60}"

bash "$root/fuzz/build.sh" "$build"

# fuzz_one NAME FUZZER WORK_DIR REGRESSIONS_DIR
fuzz_one() {
    local name="$1" fuzzer="$2" work="$3" regdir="$4"
    local opts=(-timeout=10 -max_len=6144 -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/")
    local regressions=()
    while IFS= read -r -d '' f; do regressions+=("$f"); done \
        < <(find "$regdir" -type f ! -name '*.md' -print0 | sort -z)
    if [ ${#regressions[@]} -gt 0 ]; then
        echo "=== $name: replaying ${#regressions[@]} regression inputs"
        if ! "$fuzzer" "${opts[@]}" -runs=1 "${regressions[@]}" >"$work/regressions.log" 2>&1; then
            cat "$work/regressions.log"
            echo "FAIL: a regression input of $name fails again"
            exit 1
        fi
    fi

    echo "=== $name: fuzzing for ${seconds}s"
    rm -f "$work/artifacts/"*
    local status=0
    run_with_progress "$name" "$work/fuzz-short.log" "$fuzzer" "${opts[@]}" -max_total_time="$seconds" \
        -print_final_stats=1 "$work/corpus" "$work/seeds" "$regdir" || status=$?
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec)' "$work/fuzz-short.log" || true
    if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
        tail -n 60 "$work/fuzz-short.log"
        echo "FAIL: the fuzzer found a fault in $name (exit $status); inputs: $(ls "$work/artifacts")"
        exit 1
    fi
}

fuzz_one orvomath "$build/orvo_fuzz" "$build" "$root/fuzz/regressions"
fuzz_one orvoahrs "$build/orvoahrs_fuzz" "$build/orvoahrs" "$root/fuzz/orvoahrs_regressions"
echo "PASS: no finding"
