#!/usr/bin/env bash
# Builds everything and runs every test: native, sanitizers, Windows under Wine.
# Usage: scripts/test.sh
#   --help     this text; --version the project version
# Installs what the tests need (scripts/install-deps.sh all), then configures,
# builds and tests the presets linux, linux-asan and mingw in build/linux,
# build/linux-asan and build/mingw. The tests also build the Debian packages
# (build/linux/packages) and the Windows zip (build/mingw/packages).
# Exit codes: 0 every test passed, 1 a build or a test failed, 2 a bad option.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
. scripts/script_options.sh
who=test.sh
answer_help_and_version "$@"
[ $# -eq 0 ] || refuse_argument "unknown argument $1"
bash scripts/install-deps.sh all

status=0
for preset in linux linux-asan mingw; do
    echo "=== $preset ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    if ! ctest --preset "$preset"; then status=1; fi
done
# Leave no Wine server behind.
WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true
exit $status
