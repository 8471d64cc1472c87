#!/usr/bin/env bash
# Makes a fresh 32-bit Wine prefix for a test run, or ends its Wine server.
# Usage: wine_prefix.sh setup|teardown PREFIX
set -euo pipefail
action="$1"; prefix="$2"
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
case "$action" in
setup)
    if [ -d "$prefix" ]; then
        wineserver -k 2>/dev/null || true
        rm -rf "$prefix"
    fi
    mkdir -p "$(dirname "$prefix")"
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    [ -f "$prefix/system.reg" ] || { echo "wineboot made no prefix at $prefix"; exit 1; }
    # A server for the whole run, its service processes started away from
    # the tests' output (which CTest would otherwise wait on); ended by teardown.
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
    echo "fresh prefix $prefix"
    ;;
teardown)
    wineserver -k 2>/dev/null || true
    echo "wine server of $prefix ended"
    ;;
*)
    echo "usage: wine_prefix.sh setup|teardown PREFIX"; exit 2
    ;;
esac
