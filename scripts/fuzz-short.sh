#!/usr/bin/env bash
# Short fuzz run of the library, for the test command: builds the libFuzzer
# harness with ASan + UBSan, replays every input kept in fuzz/regressions/,
# then fuzzes for ORVO_FUZZ_SECONDS (default 60). Exits non-zero on any
# finding; the input is left in <build>/artifacts/ and belongs, once the fault
# is fixed, in fuzz/regressions/.
# Usage: scripts/fuzz-short.sh
#   --help     this text; --version the project version
#   ORVO_FUZZ_BUILD    build directory (default build/fuzz), with the corpus,
#                      the logs and artifacts/
#   ORVO_FUZZ_SECONDS  seconds of fuzzing (default 60)
# Exit codes: 0 no finding, 1 a finding or a failed build, 2 a bad option.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/script_options.sh"
who=fuzz-short.sh
answer_help_and_version "$@"
[ $# -eq 0 ] || refuse_argument "unknown argument $1"
build="${ORVO_FUZZ_BUILD:-$root/build/fuzz}"
seconds="${ORVO_FUZZ_SECONDS:-60}"

bash "$root/fuzz/build.sh" "$build"
fuzzer="$build/orvo_fuzz"
opts=(-timeout=10 -max_len=6144 -rss_limit_mb=2048 -artifact_prefix="$build/artifacts/")

regressions=()
while IFS= read -r -d '' f; do regressions+=("$f"); done \
    < <(find "$root/fuzz/regressions" -type f ! -name '*.md' -print0 | sort -z)
if [ ${#regressions[@]} -gt 0 ]; then
    echo "=== replaying ${#regressions[@]} regression inputs"
    if ! "$fuzzer" "${opts[@]}" -runs=1 "${regressions[@]}" >"$build/regressions.log" 2>&1; then
        cat "$build/regressions.log"
        echo "FAIL: a regression input fails again"
        exit 1
    fi
fi

echo "=== fuzzing for ${seconds}s"
rm -f "$build/artifacts/"*
status=0
"$fuzzer" "${opts[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    "$build/corpus" "$build/seeds" "$root/fuzz/regressions" >"$build/fuzz-short.log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec)' "$build/fuzz-short.log" || true
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$build/artifacts")" ]; then
    tail -n 60 "$build/fuzz-short.log"
    echo "FAIL: the fuzzer found a fault (exit $status); inputs: $(ls "$build/artifacts")"
    exit 1
fi
echo "PASS: no finding"
