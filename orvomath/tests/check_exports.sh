#!/usr/bin/env bash
# Checks that a built library exports exactly the nine pipeline names.
# Usage: check_exports.sh LIBRARY so|dll
set -euo pipefail
lib="$1"; kind="$2"
expected="Acc_Calc All_Calc_Orvo Comp_Calc Euler_Conv Gyro_Calc Handle_Calc Locate_Calc Mag_Calc Mz_Calc"
if [ "$kind" = so ]; then
    got=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TW]$/ {print $3}' | sort | tr '\n' ' ')
else
    objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
    got=$($objdump -p "$lib" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^[ \t]*\[/ {print $NF} t && /^$/ {t=0}' | sort | tr '\n' ' ')
fi
got=${got% }
if [ "$got" != "$expected" ]; then
    echo "exports of $lib:"; echo "  got:      $got"; echo "  expected: $expected"; exit 1
fi
echo "exports of $lib: $got"
