#!/usr/bin/env bash
# .ci/run starts the main job (scripts/run.sh --motion check), first on a
# brand-new machine when it has the tool for one, before the tests and fails
# when it fails: run here with stand-ins for the scripts and the tool that
# record their calls and end with a given status ('-': no such tool).
# Usage: ci_run_test.sh CI_RUN WORK_DIR
set -uo pipefail
ci_run="$1"; work="$2"
fail=0
# Each case: fresh-machine status, run.sh status, test.sh status | expected
# exit, expected calls.
while IFS='|' read -r fresh_status run_status test_status expected_exit expected_calls; do
    [ -n "$run_status" ] || continue
    rm -rf "$work"; mkdir -p "$work/.ci" "$work/scripts"
    cp "$ci_run" "$work/.ci/run"
    for s in run test; do
        status_var="${s}_status"
        printf '#!/usr/bin/env bash\necho "%s.sh $*" >> "%s/calls"\nexit %s\n' "$s" "$work" "${!status_var}" \
            > "$work/scripts/$s.sh"
    done
    fresh="$work/no-fresh-machine"
    if [ "$fresh_status" != "-" ]; then
        fresh="$work/fresh-machine"
        printf '#!/usr/bin/env bash\necho "fresh-machine $*" >> "%s/calls"\nexit %s\n' "$work" "$fresh_status" > "$fresh"
        chmod +x "$fresh"
    fi
    ORVO_FRESH_MACHINE="$fresh" bash "$work/.ci/run" >/dev/null 2>&1; status=$?
    calls=$(sed "s/ *$//" "$work/calls" 2>/dev/null | paste -sd";")
    if [ "$status" -ne "$expected_exit" ] || [ "$calls" != "$expected_calls" ]; then
        echo "run.sh exit $run_status, test.sh exit $test_status: .ci/run exit $status, calls '$calls'" \
             "(expected exit $expected_exit, calls '$expected_calls')"
        fail=1
    fi
done <<'CASES'
-|0|0|0|run.sh --motion check;test.sh
-|0|1|1|run.sh --motion check;test.sh
-|1|0|1|run.sh --motion check
-|2|0|2|run.sh --motion check
0|0|0|0|fresh-machine . scripts/run.sh --motion check;run.sh --motion check;test.sh
1|0|0|1|fresh-machine . scripts/run.sh --motion check
0|1|0|1|fresh-machine . scripts/run.sh --motion check;run.sh --motion check
CASES
[ "$fail" -eq 0 ] && echo ".ci/run: the main job first (on a brand-new machine when it can), the tests after it, each failure its exit code"
exit $fail
