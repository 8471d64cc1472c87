#!/usr/bin/env bash
# The Debian packages built by CPack: their fields and files, and the
# consumer built against them unpacked into a temporary root (nothing is
# installed on the machine); the Python package run from that root.
# Usage: deb_test.sh contents|consumer PACKAGES_DIR VERSION EXAMPLE_SOURCE EXAMPLE_PROGRAM WORK
set -euo pipefail
mode="$1"; packages="$2"; version="$3"; example="$4"; example_program="$5"; work="$6"
packaging_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$packaging_dir/packaging_common.sh"
arch=$(dpkg --print-architecture)
runtime="$packages/liborvomath1_${version}_${arch}.deb"
dev="$packages/liborvomath-dev_${version}_${arch}.deb"
caller="$packages/liborvocaller1_${version}_${arch}.deb"
python="$packages/python3-orvomath_${version}_all.deb"
status=0
rm -rf "$work"; mkdir -p "$work"

case "$mode" in
contents)
    for deb in "$runtime" "$dev" "$caller" "$python"; do
        name=$(basename "$deb" | cut -d_ -f1)
        echo "--- $name"
        deb_arch="$arch"
        [ "$deb" = "$python" ] && deb_arch=all
        expect "$name Package" "$(dpkg-deb -f "$deb" Package)" "$name" || status=1
        expect "$name Version" "$(dpkg-deb -f "$deb" Version)" "$version" || status=1
        expect "$name Architecture" "$(dpkg-deb -f "$deb" Architecture)" "$deb_arch" || status=1
        dpkg-deb -x "$deb" "$work/$name"
        list_tree "$work/$name" > "$work/$name.txt"
        expected_list "expected_deb_$name.txt" "$work/$name.expected.txt"
        expect_list "$name files" "$work/$name.expected.txt" "$work/$name.txt" || status=1
        if cmp -s "$packaging_dir/../../packaging/debian/copyright" "$work/$name/usr/share/doc/$name/copyright"; then
            echo "ok   $name carries the licence (copyright)"
        else
            echo "FAIL $name: its copyright is not packaging/debian/copyright"; status=1
        fi
    done
    /usr/bin/python3 "$packaging_dir/licence_check.py" "$packaging_dir/../.." || status=1
    expect "liborvomath-dev Depends" "$(dpkg-deb -f "$dev" Depends)" "liborvomath1 (= $version)" || status=1
    expect "python3-orvomath Depends" "$(dpkg-deb -f "$python" Depends)" \
        "python3, python3-numpy, liborvomath1 (>= $version), liborvocaller1 (>= $version)" || status=1
    # The caller library needs Orvomath, the C and C++ runtimes, nothing else.
    expect "liborvocaller1 Depends" "$(dpkg-deb -f "$caller" Depends | sed 's/ ([^)]*)//g')" \
        "liborvomath1, libc6, libgcc-s1, libstdc++6" || status=1
    expect "liborvocaller1 SONAME" \
        "$(objdump -p "$work/liborvocaller1/usr/lib/liborvocaller.so.$version" | sed -n 's/^ *SONAME *//p')" \
        "liborvocaller.so.${version%%.*}" || status=1
    expect "liborvocaller1 exports" \
        "$(nm -D --defined-only "$work/liborvocaller1/usr/lib/liborvocaller.so.$version" | awk '$2 == "T" {print $3}' |
            grep -vc '^orvo_caller_' || true)" "0" || status=1
    # The maintainer is the build's ORVO_PACKAGE_CONTACT, which CONTRIBUTING.md explains.
    contact=$(sed -n 's/^ORVO_PACKAGE_CONTACT:STRING=//p' "$packages/../CMakeCache.txt")
    for deb in "$runtime" "$dev" "$caller" "$python"; do
        expect "$(basename "$deb" | cut -d_ -f1) Maintainer" "$(dpkg-deb -f "$deb" Maintainer)" "$contact" || status=1
    done
    grep -q '`ORVO_PACKAGE_CONTACT`' "$packaging_dir/../../CONTRIBUTING.md" && echo "ok   CONTRIBUTING.md explains ORVO_PACKAGE_CONTACT" ||
        { echo "FAIL CONTRIBUTING.md does not explain ORVO_PACKAGE_CONTACT"; status=1; }
    # The runtime needs only the C library (and libm, which libc6 holds).
    expect "liborvomath1 Depends" "$(dpkg-deb -f "$runtime" Depends | sed 's/ (.*)//')" "libc6" || status=1
    expect "SONAME" "$(objdump -p "$work/liborvomath1/usr/lib/liborvomath.so.$version" | sed -n 's/^ *SONAME *//p')" \
        "liborvomath.so.${version%%.*}" || status=1
    expect "pkg-config prefix" "$(sed -n 's/^prefix=//p' "$work/liborvomath-dev/usr/lib/pkgconfig/orvomath.pc")" "/usr" || status=1
    ;;
consumer)
    root="$work/root"
    dpkg-deb -x "$runtime" "$root"
    dpkg-deb -x "$dev" "$root"
    "$example_program" > "$work/reference.out"
    echo "--- find_package(orvomath 1) in $root/usr"
    run_consumer "$work/find" "$work/reference.out" "$version" -DCMAKE_PREFIX_PATH="$root/usr" || status=1
    expect "version found by find_package" "$(sed -n 's/^version //p' "$work/find/found.txt")" "$version" || status=1
    expect "library the example loads" \
        "$(ldd "$work/find/readme_loop" | sed -n 's/^[[:space:]]*liborvomath\.so\.1 => \([^ ]*\) .*/\1/p')" "$root/usr/lib/liborvomath.so.1" || status=1
    echo "--- pkg-config with the root as sysroot"
    export PKG_CONFIG_PATH="$root/usr/lib/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root"
    expect "pkg-config version" "$(pkg-config --modversion orvomath)" "$version" || status=1
    mkdir -p "$work/pc"
    # shellcheck disable=SC2046
    cc "$example" $(pkg-config --cflags --libs orvomath) -lm -o "$work/pc/readme_loop"
    LD_LIBRARY_PATH="$root/usr/lib" "$work/pc/readme_loop" > "$work/pc/readme_loop.out"
    expect_list "README example output (pkg-config build)" "$work/reference.out" "$work/pc/readme_loop.out" || status=1
    echo "--- python3-orvomath in $root"
    dpkg-deb -x "$caller" "$root"
    dpkg-deb -x "$python" "$root"
    got=$(cd "$work" && LD_LIBRARY_PATH="$root/usr/lib" PYTHONPATH="$root/usr/lib/python3/dist-packages" \
        /usr/bin/python3 -c '
import orvomath
lib = orvomath.load_library()
t = orvomath.Tracker()
for _ in range(20):
    att = t.update((0, 0, 0), (0, 0, -1), (20, 0, 40))
print(orvomath.__version__, orvomath.__file__, lib.path, t.caller_library.path, t.library.path, "%.4f" % abs(att.yaw))
' 2>&1) || true
    expect "the Python package from the root" "$got" \
        "$version $root/usr/lib/python3/dist-packages/orvomath/__init__.py $root/usr/lib/liborvomath.so.1 $root/usr/lib/liborvocaller.so.1 $root/usr/lib/liborvomath.so.1 0.0000" || status=1
    ;;
*)
    echo "usage: deb_test.sh contents|consumer ..."; exit 2
    ;;
esac
exit $status
