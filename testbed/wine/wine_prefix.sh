#!/usr/bin/env bash
# Makes a fresh 32-bit Wine prefix for a test run, or ends every process of
# it (and only of it) at the run's end.
# Usage: wine_prefix.sh setup|teardown PREFIX
set -euo pipefail
action="$1"; prefix="${2%/}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/wine_common.sh"
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
# Room for a loaded two-core machine: a first boot takes about 30 s idle.
boot_seconds=480
start_seconds=180
case "$action" in
setup)
    end_prefix_processes "$prefix"
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    boot_log="$prefix.boot.log"
    echo "making the Wine prefix $prefix: waiting for wineboot (limit $boot_seconds s), then for a first program (limit $start_seconds s) ..."
    WINEDLLOVERRIDES="mscoree,mshtml=" timeout "$boot_seconds" wineboot -i </dev/null >"$boot_log" 2>&1 || true
    timeout "$boot_seconds" wineserver -w || true
    if [ ! -f "$prefix/system.reg" ]; then
        echo "TEST BED: wineboot made no prefix at $prefix within $boot_seconds s (log: $boot_log)"
        tail -20 "$boot_log" | sed 's/^/  /'
        end_prefix_processes "$prefix" || true
        exit 1
    fi
    # A server for the whole run, its service processes started away from
    # the tests' output (which CTest would otherwise wait on); ended by teardown.
    wineserver -p </dev/null >/dev/null 2>&1
    timeout "$start_seconds" wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
    # The prefix is ready once it runs a program and returns its output.
    timeout "$start_seconds" wine cmd.exe /c echo ready </dev/null >"$prefix.ready.out" 2>&1 || true
    if [ "$(tr -d '\r' < "$prefix.ready.out")" != "ready" ]; then
        echo "TEST BED: prefix $prefix was made but does not run programs within $start_seconds s:"
        sed 's/^/  /' "$prefix.ready.out"
        end_prefix_processes "$prefix" || true
        exit 1
    fi
    rm -f "$prefix.ready.out"
    touch "$(prefix_ready_file "$prefix")"
    echo "fresh prefix $prefix, server $(prefix_server_folder "$prefix")"
    ;;
teardown)
    rm -f "$(prefix_ready_file "$prefix")"
    count=$(prefix_processes "$prefix" | wc -l)
    end_prefix_processes "$prefix"
    echo "ended the $count Wine processes of $prefix (no other prefix touched)"
    ;;
*)
    echo "usage: wine_prefix.sh setup|teardown PREFIX"; exit 2
    ;;
esac
