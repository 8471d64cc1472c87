#!/usr/bin/env bash
# Builds everything and runs every test: native, sanitizers, Windows under Wine.
# Usage: scripts/test.sh
#   --help     this text; --version the project version
# Installs what the tests need (scripts/install-deps.sh all), then configures,
# builds and tests the presets linux, linux-asan and mingw in build/linux,
# build/linux-asan and build/mingw. The tests also build the Debian packages
# (build/linux/packages) and the Windows zip (build/mingw/packages).
# A part of the build left out for want of a tool fails the run with its
# reason (every tool is installed first, so none should be). Prints a line
# per stage, then one summary line per preset and the total; each preset's
# full output is in build/test-PRESET.log.
# Exit codes: 0 every test passed, 1 a build or a test failed, 2 a bad option.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
. scripts/script_options.sh
who=test.sh
answer_help_and_version "$@"
[ $# -eq 0 ] || refuse_argument "unknown argument $1"
echo "test.sh: installing what the tests need (scripts/install-deps.sh all) ..."
bash scripts/install-deps.sh all
mkdir -p build

# What each failed test printed (ctest puts it under the test's line), at
# most 60 lines a test.
show_failures() {
    awk '/\*\*\*(Failed|Timeout|Exception)|\*\*\*Not Run/ { show = 1; n = 0; print "--- " $0; next }
         /^ *[0-9]+\/[0-9]+ Test +#|^ +Start +[0-9]+:|tests passed, / { show = 0 }
         show && n++ < 60' "$1"
}

status=0 total_passed=0 total_failed=0
summary=()
started=$SECONDS
for preset in linux linux-asan mingw; do
    log="build/test-$preset.log"
    : >"$log"
    t0=$SECONDS
    echo "=== $preset: configuring ($log) ..."
    if ! cmake --preset "$preset" >>"$log" 2>&1; then
        tail -n 40 "$log"
        summary+=("$preset: configure failed (see $log)"); status=1; continue
    fi
    off="build/$preset/parts-off.txt"
    if [ -s "$off" ]; then
        echo "$preset: parts of the build are off, so their tests would not run:"
        sed 's/^/  /' "$off"
        summary+=("$preset: $(wc -l <"$off") part(s) off (see above)"); status=1; continue
    fi
    echo "=== $preset: building ..."
    if ! cmake --build --preset "$preset" >>"$log" 2>&1; then
        grep -E -m 20 "error|Error|FAILED" "$log" || tail -n 40 "$log"
        summary+=("$preset: build failed (see $log)"); status=1; continue
    fi
    echo "=== $preset: testing ($(ctest --preset "$preset" -N | sed -n 's/^Total Tests: //p') tests) ..."
    set +e
    ctest --preset "$preset" 2>&1 | tee -a "$log" |
        grep -E --line-buffered "Test +#|tests passed|The following tests|^[[:space:]]+[0-9]+ - " |
        sed -u -E 's/ \.{3,}/ /'
    ctest_status=${PIPESTATUS[0]}
    set -e
    show_failures "$log"
    line=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$log" | tail -n 1 || true)
    if [ -z "$line" ]; then
        summary+=("$preset: no test summary (ctest exit $ctest_status, see $log)"); status=1; continue
    fi
    failed=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    count=$(sed -E 's/.*failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((count - failed))
    total_passed=$((total_passed + passed)); total_failed=$((total_failed + failed))
    [ "$ctest_status" -eq 0 ] && [ "$failed" -eq 0 ] || status=1
    summary+=("$preset: $passed passed, $failed failed ($((SECONDS - t0)) s)")
done
# Leave no Wine server behind (only the tests' own prefix).
WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true

echo
echo "=== summary"
printf '%s\n' "${summary[@]}"
echo "total: $total_passed passed, $total_failed failed in $((SECONDS - started)) s"
exit $status
