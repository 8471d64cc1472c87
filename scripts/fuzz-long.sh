#!/usr/bin/env bash
# Longer fuzz run: ORVO_FUZZ_SECONDS (default 1800) with ORVO_FUZZ_JOBS
# parallel workers (default half the CPUs), then a source-coverage report of
# the library over the whole corpus. Prints a line every 30 s, then
# executions and coverage.
# Usage: scripts/fuzz-long.sh
#   --help     this text; --version the project version
#   ORVO_FUZZ_BUILD  build directory (default build/fuzz; coverage in <build>-cov),
#                    with the corpus, fuzz-long.log and artifacts/
# Exit codes: 0 no finding, 1 a finding or a failed build, 2 a bad option.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/script_options.sh"
. "$root/scripts/progress.sh"
who=fuzz-long.sh
answer_help_and_version "$@"
[ $# -eq 0 ] || refuse_argument "unknown argument $1"
build="${ORVO_FUZZ_BUILD:-$root/build/fuzz}"
seconds="${ORVO_FUZZ_SECONDS:-1800}"
jobs="${ORVO_FUZZ_JOBS:-$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))}"

bash "$root/fuzz/build.sh" "$build"
rm -f "$build/artifacts/"*
echo "=== fuzzing for ${seconds}s with $jobs workers"
status=0
run_with_progress fuzzing "$build/fuzz-long.log" "$build/orvo_fuzz" -fork="$jobs" -timeout=10 -max_len=6144 \
    -rss_limit_mb=2048 -max_total_time="$seconds" -artifact_prefix="$build/artifacts/" \
    "$build/corpus" "$build/seeds" "$root/fuzz/regressions" || status=$?
last=$(grep -E '^#[0-9]+: cov:' "$build/fuzz-long.log" | tail -n 1 || true)
echo "last status line: $last"
execs=$(echo "$last" | sed -E 's/^#([0-9]+):.*/\1/')
echo "executions: ${execs:-?}  (log: $build/fuzz-long.log)"
echo "corpus: $(ls "$build/corpus" | wc -l) inputs"

echo "=== source coverage of the library over the corpus"
cov="$build-cov"
bash "$root/fuzz/build.sh" "$cov" coverage
rm -f "$cov"/*.profraw
LLVM_PROFILE_FILE="$cov/replay-%p.profraw" "$cov/orvo_fuzz_replay" \
    "$build/corpus" "$build/seeds" "$root/fuzz/regressions"
llvm-profdata merge -sparse "$cov"/*.profraw -o "$cov/replay.profdata"
llvm-cov report "$cov/orvo_fuzz_replay" -instr-profile="$cov/replay.profdata" \
    $(ls "$root"/orvomath/*.cpp "$root"/orvomath/*.h)

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$build/artifacts")" ]; then
    grep -E 'ERROR|SUMMARY|crash|timeout' "$build/fuzz-long.log" | head -20
    echo "FAIL: the fuzzer found a fault (exit $status); inputs: $(ls "$build/artifacts")"
    exit 1
fi
echo "PASS: no finding"
