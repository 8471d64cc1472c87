#!/usr/bin/env bash
# Runs the sample streams through the native build and through the build
# under test (the Windows tool under Wine, orvomath.dll beside it), and
# compares the records.
#
# Two comparisons:
#  - free-running: each build runs the streams on its own records; last-bit
#    differences accumulate, so this one is reported, not judged;
#  - following: before every call the build under test takes the native
#    record as the previous call left it, so each record shows that build's
#    result for exactly the native input; this one must pass.
#
# Usage: crosscheck.sh RUNNER TOOL NATIVE_BUILD_DIR WORK_DIR [COMPARE_OPTIONS...]
#   RUNNER runs TOOL (wine-run.sh, or env for a native tool).
set -euo pipefail
runner="$1"; tool_under_test="$2"; native_dir="$3"; work="$4"; shift 4

native_tool="$native_dir/orvomath/tests/record_streams"
compare="$native_dir/orvomath/tests/compare_records"
for tool in "$native_tool" "$compare"; do
    if [ ! -x "$tool" ]; then
        echo "FAIL: native tool $tool is missing." >&2
        echo "Build the native tree first (cmake --build $native_dir), or point ORVO_NATIVE_BUILD_DIR at one." >&2
        exit 1
    fi
done

mkdir -p "$work"
cd "$work"
rm -f native.rec tested.rec following.rec

echo "== native: $native_tool"
"$native_tool" native.rec
echo "== under test: $runner $tool_under_test"
"$runner" "$tool_under_test" tested.rec
"$runner" "$tool_under_test" --follow native.rec following.rec

echo "== free-running records (reported, not judged)"
"$compare" "$@" --report-only native.rec tested.rec
echo "== records following the native input, call by call"
if "$compare" "$@" native.rec following.rec; then
    rm -f native.rec tested.rec following.rec
else
    echo "record files kept in $work" >&2
    exit 1
fi
