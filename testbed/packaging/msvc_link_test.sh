#!/usr/bin/env bash
# The link a Windows user does: C callers compiled by clang for Microsoft's
# ABI, linked by lld-link (with /SAFESEH, as Visual C++ does) against the
# zip's orvomath.lib, run under Wine beside the zip's orvomath.dll. Their
# output equals that of the same callers built on Linux.
# Usage: msvc_link_test.sh ZIP WINE_RUN WORK NAME=SOURCE=NATIVE_PROGRAM...
set -euo pipefail
zip="$1"; wine_run="$2"; work="$3"; shift 3
packaging_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$packaging_dir/packaging_common.sh"
shim="$packaging_dir/msvc"
status=0

rm -rf "$work"; mkdir -p "$work/zip" "$work/run"
(cd "$work/zip" && unzip -q "$zip")
cp "$work/zip/Orvomath/orvomath.dll" "$work/run/"
llvm-dlltool -m i386 -d "$shim/msvcrt.def" -l "$work/msvcrt.lib"
cc_msvc=(clang --target=i686-pc-windows-msvc -nostdlibinc -I"$shim" -I"$work/zip/Orvomath" -Wall -Wextra -Werror)
"${cc_msvc[@]}" -c "$shim/entry.c" -o "$work/entry.obj"

for caller in "$@"; do
    IFS='=' read -r name source native <<< "$caller"
    if [ ! -x "$native" ]; then
        echo "FAIL $name: no Linux build at $native (build the linux preset first)"; status=1; continue
    fi
    "${cc_msvc[@]}" -c "$source" -o "$work/$name.obj"
    lld-link /nologo /subsystem:console /nodefaultlib /safeseh /out:"$work/run/$name.exe" \
        "$work/$name.obj" "$work/entry.obj" "$work/zip/Orvomath/orvomath.lib" "$work/msvcrt.lib"
    imports=$(/usr/bin/python3 "$packaging_dir/../pe/pe_names.py" dlls "$work/run/$name.exe" | LC_ALL=C sort | tr '\n' ' ')
    expect "$name.exe loads" "$imports" "msvcrt.dll orvomath.dll " || status=1
    "$native" > "$work/$name.linux.out"
    (cd "$work/run" && "$wine_run" "$name.exe") | tr -d '\r' > "$work/$name.wine.out"
    expect_list "$name output under Wine equals the Linux build's" "$work/$name.linux.out" "$work/$name.wine.out" ||
        status=1
done
exit $status
