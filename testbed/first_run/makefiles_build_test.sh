#!/usr/bin/env bash
# The library builds with CMake's default generator (Unix Makefiles) as it
# does with Ninja, natively and with the MinGW toolchain, where the build
# also writes the Microsoft-format import library into a folder of its own.
# Usage: makefiles_build_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
src="$1"; work="$2"
rm -rf "$work"; mkdir -p "$work"
fail=0
# Each case: name | extra configure arguments | targets | files the build must write.
while IFS='|' read -r name extra targets files; do
    [ -n "$name" ] || continue
    build="$work/$name"
    read -r -a extra_args <<<"$extra"
    read -r -a target_args <<<"$targets"
    if ! { cmake -S "$src" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DORVO_BUILD_TESTS=OFF \
               -DORVO_BUILD_PROGRAMS=OFF "${extra_args[@]}" &&
           cmake --build "$build" -j 4 --target "${target_args[@]}"; } >"$build.log" 2>&1; then
        tail -n 30 "$build.log"; echo "FAIL $name: the Makefiles build failed (log: $build.log)"; fail=1; continue
    fi
    for f in $files; do
        [ -f "$build/$f" ] || { echo "FAIL $name: no $f"; fail=1; }
    done
    echo "ok   $name: Unix Makefiles build of ${targets}"
done <<CASES
native||orvomath|orvomath/liborvomath.so.1
mingw|-DCMAKE_TOOLCHAIN_FILE=$src/cmake/mingw-i686.cmake|orvomath orvomath_msvc_import|orvomath/orvomath.dll orvomath/msvc/orvomath.lib
CASES
exit $fail
