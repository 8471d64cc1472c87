#!/usr/bin/env bash
# Binary interface of the do-it-yourself KestoDevice_DLL.dll: the class's
# eight members under their Microsoft names and no other export, sin, cos
# and atan2 from msvcrt.dll, no runtime DLL besides the system's.
# Usage: check_dll.sh DLL
set -euo pipefail
dll="$1"
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
status=0

ms_names='??2KestoDevice@@SAPAXI@Z ??3KestoDevice@@SAXPAX@Z ??0KestoDevice@@QAE@XZ ??1KestoDevice@@QAE@XZ
?PollHeadTrackerRawData@KestoDevice@@QAEJPAU_KestoDeviceData@@@Z
?GetProperty@KestoDevice@@QAEJW4_KestoDisplayType@@W4_KestoProperty@@PAH@Z
?KeepAlive@KestoDevice@@QAEJXZ ?ResetMouseTracking@KestoDevice@@QAEJXZ'

sorted() { tr ' \n' '\n\n' | grep -v '^$' | sort -u | tr '\n' ' '; }
exports() {
    "$objdump" -p "$1" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^[ \t]*\[/ {print $NF} t && /^$/ {t=0}'
}
imports_from() {
    "$objdump" -p "$2" | awk -v dll="$1" '
        /DLL Name:/ {t = (tolower($3) == tolower(dll)); next}
        t && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[^ \t]+$/ {print $3}
        t && /^$/ {t = 0}'
}
expect() {
    if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1"; echo "  got:      $2"; echo "  expected: $3"; status=1; fi
}

expect "exports only the Microsoft names" "$(exports "$dll" | sorted)" "$(echo "$ms_names" | sorted)"
expect "sin, cos and atan2 from msvcrt.dll" \
    "$(imports_from msvcrt.dll "$dll" | grep -x -e sin -e cos -e atan2 | sorted)" "atan2 cos sin "
expect "DLLs" "$("$objdump" -p "$dll" | awk '/DLL Name:/ {print toupper($3)}' | sorted)" "KERNEL32.DLL MSVCRT.DLL "
expect "32-bit x86" "$("$objdump" -f "$dll" | awk '/file format/ {print $NF}')" "pei-i386"
exit $status
