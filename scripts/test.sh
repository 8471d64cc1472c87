#!/usr/bin/env bash
# Builds everything and runs every test: native, sanitizers, Windows under Wine.
# The tests also build the Debian packages (build/linux/packages) and the
# Windows zip (build/mingw/packages).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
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
