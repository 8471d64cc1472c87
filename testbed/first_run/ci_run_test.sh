#!/usr/bin/env bash
# .ci/run starts the main job (scripts/run.sh --motion check) before the
# tests and fails when it fails: run here with stand-in scripts that record
# their calls and end with a given status.
# Usage: ci_run_test.sh CI_RUN WORK_DIR
set -uo pipefail
ci_run="$1"; work="$2"
fail=0
# Each case: run.sh status, test.sh status | expected exit, expected calls.
while IFS='|' read -r run_status test_status expected_exit expected_calls; do
    [ -n "$run_status" ] || continue
    rm -rf "$work"; mkdir -p "$work/.ci" "$work/scripts"
    cp "$ci_run" "$work/.ci/run"
    for s in run test; do
        status_var="${s}_status"
        printf '#!/usr/bin/env bash\necho "%s.sh $*" >> "%s/calls"\nexit %s\n' "$s" "$work" "${!status_var}" \
            > "$work/scripts/$s.sh"
    done
    bash "$work/.ci/run" >/dev/null 2>&1; status=$?
    calls=$(sed "s/ *$//" "$work/calls" 2>/dev/null | paste -sd";")
    if [ "$status" -ne "$expected_exit" ] || [ "$calls" != "$expected_calls" ]; then
        echo "run.sh exit $run_status, test.sh exit $test_status: .ci/run exit $status, calls '$calls'" \
             "(expected exit $expected_exit, calls '$expected_calls')"
        fail=1
    fi
done <<'CASES'
0|0|0|run.sh --motion check;test.sh
0|1|1|run.sh --motion check;test.sh
1|0|1|run.sh --motion check
2|0|2|run.sh --motion check
CASES
[ "$fail" -eq 0 ] && echo ".ci/run: the main job first, the tests after it, each failure its exit code"
exit $fail
