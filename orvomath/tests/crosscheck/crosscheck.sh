#!/usr/bin/env bash
# Runs the sample streams through the build under test (the Windows tool
# under Wine, orvomath.dll beside it) and through the native build, then
# compares the two record files.
# Usage: crosscheck.sh EMULATOR TOOL NATIVE_BUILD_DIR WORK_DIR [COMPARE_OPTIONS...]
set -euo pipefail
emulator="$1"; tool_under_test="$2"; native_dir="$3"; work="$4"; shift 4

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
rm -f tested.rec linux.rec

echo "== under test: $emulator $tool_under_test"
"$emulator" "$tool_under_test" tested.rec
echo "== native: $native_tool"
"$native_tool" linux.rec
echo "== compare"
if "$compare" "$@" linux.rec tested.rec; then
    rm -f tested.rec linux.rec
else
    echo "record files kept in $work" >&2
    exit 1
fi
