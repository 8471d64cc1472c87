#!/usr/bin/env bash
# Runs a Windows program under 32-bit Wine in the project's own prefix.
# WINEPREFIX defaults to build/wineprefix; the prefix is made on first use.
# Under a test fixture (TESTBED_WINE_FIXTURE set) the fixture makes the
# prefix: one that is not ready is reported, not made here.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$here/testbed/wine/wine_common.sh"
export WINEPREFIX="${WINEPREFIX:-$here/build/wineprefix}"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ -n "${TESTBED_WINE_FIXTURE:-}" ]; then
    if [ ! -f "$(prefix_ready_file "$WINEPREFIX")" ]; then
        echo "TEST BED: Wine prefix $WINEPREFIX is not ready (its setup fixture failed or did not run)" >&2
        exit 1
    fi
elif [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot -i >/dev/null 2>&1 || true
            wineserver -w || true
        fi
    ) 9>"$WINEPREFIX.lock"
fi
# Start the server and its service processes here, detached from our output:
# started by the program's own wine they inherit its stdout/stderr, and
# whoever reads those (CTest) waits until they exit. The server stays 30 s
# after its last client; a running one is kept (wineserver then exits 2).
if wineserver -p30 </dev/null >/dev/null 2>&1; then
    if [ -n "${TESTBED_WINE_FIXTURE:-}" ]; then
        echo "TEST BED: the fixture's Wine server of $WINEPREFIX was gone; started another" >&2
    fi
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
