#!/usr/bin/env bash
# The names Nodair.exe imports from KestoDevice_DLL.dll, and those the alias
# .def gives GCC-built headset libraries, are the names a Microsoft C++
# compiler gives the members of KestoDevice as nodair/kesto_device.h declares
# them (clang's Microsoft mangling stands in for that compiler).
# Usage: member_names_test.sh CLANG LLVM_NM OBJDUMP NODAIR_DIR NODAIR_EXE WORK_DIR
set -euo pipefail
clang="$1"; nm="$2"; objdump="$3"; nodair="$4"; exe="$5"; work="$6"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$work"
status=0

"$clang" --target=i686-pc-windows-msvc -fms-extensions -std=c++17 -Wall -Wextra -O0 \
    -DKESTODEVICE_BUILDING -I"$nodair" -c "$here/member_names_probe.cpp" -o "$work/probe.obj"
# Members of the class the probe uses but does not define.
"$nm" -u "$work/probe.obj" | awk '{print $NF}' | grep 'KestoDevice@@' | sort -u > "$work/compiler.txt"
[ "$(wc -l < "$work/compiler.txt")" -eq 8 ] || { echo "FAIL expected 8 members:"; cat "$work/compiler.txt"; exit 1; }

"$objdump" -p "$exe" | awk '
    /DLL Name:/ {t = (tolower($3) == "kestodevice_dll.dll"); next}
    t && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[^ \t]+$/ {print $3}
    t && /^$/ {t = 0}' | sort -u > "$work/imports.txt"
sed -n 's/^[ \t]*\([^ \t;][^ \t]*\)[ \t]*=[ \t]*[^=].*/\1/p' "$nodair/KestoDevice_DLL_exports.def" | sort -u > "$work/aliases.txt"

compare() {  # what file
    if diff -u "$work/compiler.txt" "$2" > "$work/diff.txt"; then
        echo "ok   $1"
    else
        echo "FAIL $1 (- compiler's names, + $1)"; cat "$work/diff.txt"; status=1
    fi
}
sed 's/^/  /' "$work/compiler.txt"
compare "Nodair.exe imports" "$work/imports.txt"
compare "KestoDevice_DLL_exports.def names" "$work/aliases.txt"
exit $status
