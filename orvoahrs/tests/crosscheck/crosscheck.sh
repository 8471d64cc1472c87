#!/usr/bin/env bash
# Runs the estimator's streams through the native build and through the build
# under test (RUNNER TOOL: wine-run.sh and the Windows program, or env and a
# native one), and compares every sample's attitude.
# Usage: crosscheck.sh RUNNER TOOL NATIVE_TOOL WORK_DIR TOLERANCE_DEG PYTHON
set -euo pipefail
runner="$1"; tool="$2"; native="$3"; work="$4"; tol="$5"; python="$6"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ ! -x "$native" ]; then
    echo "FAIL: native tool $native is missing; build the native tree first." >&2
    exit 1
fi
mkdir -p "$work"
cd "$work"
rm -f native.txt tested.txt
"$native" native.txt
"$runner" "$tool" tested.txt
if "$python" "$here/compare_streams.py" native.txt tested.txt "$tol"; then
    rm -f native.txt tested.txt
else
    echo "stream files kept in $work" >&2
    exit 1
fi
