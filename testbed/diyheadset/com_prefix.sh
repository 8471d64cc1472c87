#!/usr/bin/env bash
# Makes the do-it-yourself headset tests' own Wine prefix, whose COM1 is a
# pty that the tests create with socat: the prefix's dosdevices/com1 link
# leads to PTY_LINK (set through Wine's port table, so that Wine keeps it).
# Usage: com_prefix.sh setup PREFIX PTY_LINK | teardown PREFIX
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
action="$1"; prefix="$2"
"$here/../wine/wine_prefix.sh" "$action" "$prefix"
[ "$action" = setup ] || exit 0
link="$3"
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
mkdir -p "$(dirname "$link")"
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$link" /f </dev/null >/dev/null 2>&1
# The port table is read when the prefix's services start.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p </dev/null >/dev/null 2>&1
wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
target="$(readlink "$prefix/dosdevices/com1" || true)"
if [ "$target" != "$link" ]; then
    echo "dosdevices/com1 of $prefix leads to '$target', not $link"
    exit 1
fi
echo "COM1 of $prefix is $link"
