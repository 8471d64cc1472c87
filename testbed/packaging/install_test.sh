#!/usr/bin/env bash
# `cmake --install` into a fresh prefix lays out exactly the expected files;
# a project outside the tree finds the library there with find_package and
# with pkg-config, builds the README's C example and gets the same output
# as the build's own example.
# Usage: install_test.sh BUILD_DIR VERSION EXAMPLE_SOURCE EXAMPLE_PROGRAM WORK
set -euo pipefail
build="$1"; version="$2"; example="$3"; example_program="$4"; work="$5"
packaging_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$packaging_dir/packaging_common.sh"
status=0

rm -rf "$work"; mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
list_tree "$prefix" > "$work/installed.txt"
expected_list expected_install.txt "$work/expected.txt"
expect_list "installed files" "$work/expected.txt" "$work/installed.txt" || status=1
"$example_program" > "$work/reference.out"

echo "--- find_package(orvomath $version) in $prefix"
run_consumer "$work/find" "$work/reference.out" "$version" -DCMAKE_PREFIX_PATH="$prefix" || status=1
expect "version found by find_package" "$(sed -n 's/^version //p' "$work/find/found.txt")" "$version" || status=1
expect "library the example loads" \
    "$(ldd "$work/find/readme_loop" | sed -n 's/^[[:space:]]*liborvomath\.so\.1 => \([^ ]*\) .*/\1/p')" "$prefix/lib/liborvomath.so.1" || status=1
# SameMajorVersion: another major version is not this package.
if cmake -S "$packaging_dir/consumer" -B "$work/find2" -G Ninja -DORVO_EXAMPLE="$example" \
        -DCMAKE_PREFIX_PATH="$prefix" -DORVO_WANT_VERSION=2 > "$work/find2.log" 2>&1; then
    echo "FAIL find_package(orvomath 2) found $version"; status=1
else
    echo "ok   find_package(orvomath 2) refuses $version"
fi

echo "--- pkg-config --cflags --libs orvomath"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
expect "pkg-config version" "$(pkg-config --modversion orvomath)" "$version" || status=1
expect "pkg-config prefix" "$(pkg-config --variable=prefix orvomath)" "$prefix" || status=1
mkdir -p "$work/pc"
# shellcheck disable=SC2046
cc "$example" $(pkg-config --cflags --libs orvomath) -lm -o "$work/pc/readme_loop"
LD_LIBRARY_PATH="$prefix/lib" "$work/pc/readme_loop" > "$work/pc/readme_loop.out"
expect_list "README example output (pkg-config build)" "$work/reference.out" "$work/pc/readme_loop.out" || status=1
exit $status
