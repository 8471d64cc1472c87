#!/usr/bin/env bash
# The Windows zip: exactly the expected files, binaries stripped and carrying
# the version resource, the nine exports, the build's header, README.txt
# and the .NET binding with CRLF line ends.
# Usage: zip_test.sh ZIP VERSION HEADER BINDING WORK
set -euo pipefail
zip="$1"; version="$2"; header="$3"; binding="$4"; work="$5"
packaging_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$packaging_dir/packaging_common.sh"
nm=${NM:-i686-w64-mingw32-nm}
status=0

rm -rf "$work"; mkdir -p "$work/unpacked"
expect "zip name" "$(basename "$zip")" "Nodair-$version-win32.zip" || status=1
/usr/bin/python3 -c 'import sys, zipfile; print("\n".join(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/")))' \
    "$zip" | LC_ALL=C sort > "$work/files.txt"
expect_list "zip files" "$packaging_dir/expected_zip.txt" "$work/files.txt" || status=1
(cd "$work/unpacked" && unzip -q "$zip")
u="$work/unpacked"

for binary in "$u"/Nodair/*.exe "$u"/Orvomath/*.dll; do
    if "$nm" "$binary" 2>&1 | grep -q "no symbols"; then echo "ok   $(basename "$binary") stripped"
    else echo "FAIL $(basename "$binary") has a symbol table"; status=1; fi
done
programs=()
for exe in "$u"/Nodair/*.exe; do programs+=("$exe=Nodair"); done
/usr/bin/python3 "$packaging_dir/check_version_info.py" "$version" "${programs[@]}" "$u/Orvomath/orvomath.dll=Orvomath" || status=1
/usr/bin/python3 "$packaging_dir/../../orvomath/tests/check_exports.py" "$u/Orvomath/orvomath.dll" dll || status=1
if cmp -s "$header" "$u/Orvomath/orvomath.h"; then echo "ok   orvomath.h is the build's header"
else echo "FAIL orvomath.h differs from $header"; status=1; fi

for text in Nodair/README.txt Nodair/exe.xml.example Orvomath/Orvomath.cs; do
    lines=$(wc -l < "$u/$text")
    crlf=$(grep -c $'\r$' "$u/$text" || true)
    expect "$text lines ending in CRLF" "$crlf of $lines" "$lines of $lines" || status=1
done
if tr -d '\r' < "$u/Orvomath/Orvomath.cs" | cmp -s - "$binding"; then echo "ok   Orvomath.cs is the binding's source"
else echo "FAIL Orvomath.cs differs from $binding"; status=1; fi
grep -q "Nodair $version" "$u/Nodair/README.txt" && echo "ok   README.txt names version $version" ||
    { echo "FAIL README.txt does not name version $version"; status=1; }
exit $status
