#!/usr/bin/env bash
# The main job: the whole chain for about 30 seconds. A simulated head moves
# through a script; its simulated sensors feed Orvomath inside a virtual
# headset (KestoDevice_DLL.dll); Nodair.exe runs under Wine, polls it and
# sets the camera of a stand-in simulator. Ends with the camera's attitude
# error against the true head and a plot.
# Usage: scripts/run.sh [--motion NAME] [--seed N] [--seconds S]
#   (defaults: the standard motion of 32 s, seed 1, 33 s)
# CHAIN_BUILD_DIR builds in another folder instead of the mingw preset's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh all

echo "building the Windows side (MinGW cross build) ..."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ -n "${CHAIN_BUILD_DIR:-}" ]; then
    build="$CHAIN_BUILD_DIR"
    configure=(cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake")
    compile=(cmake --build "$build" --target chain_app)
else
    build="$root/build/mingw"
    configure=(cmake --preset mingw)
    compile=(cmake --build --preset mingw --target chain_app)
fi
if ! { "${configure[@]}" && "${compile[@]}"; } >"$log" 2>&1; then
    cat "$log"; echo "run.sh: the build failed"; exit 1
fi
build="$(cd "$build" && pwd)"

export WINEPREFIX="${WINEPREFIX:-$build/wineprefix-chain}"
status=0
bash testbed/chain/run_chain.sh --app "$build/testbed/chain/app" --work "$build/chain-run" --progress 3 "$@" || status=$?
# Leave no Wine server behind.
wineserver -k 2>/dev/null || true
exit $status
