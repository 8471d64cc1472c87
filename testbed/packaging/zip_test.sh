#!/usr/bin/env bash
# The Windows zip: exactly the expected files, binaries stripped and carrying
# the version resource, the nine exports, the build's header, the texts with
# CRLF line ends, the .NET binding, the licence, the do-it-yourself headset
# with the example settings file, orvo_stream.exe, and a README.txt that
# says where each folder goes and how to stream to a head-tracking program.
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

for binary in "$u"/Nodair/*.exe "$u"/Orvomath/*.dll "$u"/DiyHeadset/*.dll "$u"/OrvoStream/*.exe; do
    if "$nm" "$binary" 2>&1 | grep -q "no symbols"; then echo "ok   $(basename "$binary") stripped"
    else echo "FAIL $(basename "$binary") has a symbol table"; status=1; fi
done
programs=()
for exe in "$u"/Nodair/*.exe; do programs+=("$exe=Nodair"); done
/usr/bin/python3 "$packaging_dir/check_version_info.py" "$version" "${programs[@]}" "$u/Orvomath/orvomath.dll=Orvomath" \
    "$u/DiyHeadset/KestoDevice_DLL.dll=Nodair" "$u/OrvoStream/orvo_stream.exe=Orvomath" || status=1
/usr/bin/python3 "$packaging_dir/../../orvomath/tests/check_exports.py" "$u/Orvomath/orvomath.dll" dll || status=1
if cmp -s "$header" "$u/Orvomath/orvomath.h"; then echo "ok   orvomath.h is the build's header"
else echo "FAIL orvomath.h differs from $header"; status=1; fi

for text in Nodair/README.txt Nodair/exe.xml.example DiyHeadset/README.txt DiyHeadset/KestoDevice_DLL.ini LICENSE.txt Orvomath/Orvomath.cs; do
    lines=$(wc -l < "$u/$text")
    crlf=$(grep -c $'\r$' "$u/$text" || true)
    expect "$text lines ending in CRLF" "$crlf of $lines" "$lines of $lines" || status=1
done
if tr -d '\r' < "$u/Orvomath/Orvomath.cs" | cmp -s - "$binding"; then echo "ok   Orvomath.cs is the binding's source"
else echo "FAIL Orvomath.cs differs from $binding"; status=1; fi
for readme in Nodair/README.txt DiyHeadset/README.txt; do
    grep -q "Nodair $version" "$u/$readme" && echo "ok   $readme names version $version" ||
        { echo "FAIL $readme does not name version $version"; status=1; }
done
if cmp -s "$packaging_dir/../../diyheadset/KestoDevice_DLL.ini" "$u/DiyHeadset/KestoDevice_DLL.ini"; then
    echo "ok   DiyHeadset/KestoDevice_DLL.ini is the example settings file"
else
    echo "FAIL DiyHeadset/KestoDevice_DLL.ini differs from diyheadset/KestoDevice_DLL.ini"; status=1
fi
/usr/bin/python3 "$packaging_dir/licence_check.py" "$packaging_dir/../.." "$u/LICENSE.txt" || status=1
# Where the files go: a numbered step for every folder of the zip, none
# that nests the program folder in a folder of the same name.
guide=$(sed -n '/^Where the files go/,/^Starting Nodair/p' "$u/Nodair/README.txt" | tr -d '\r')
for folder in $(cd "$u" && find . -mindepth 1 -maxdepth 1 -type d -printf '%P\n' | sort); do
    grep -qE "^[0-9]\. $folder folder:" <<<"$guide" && echo "ok   README.txt says where the $folder folder goes" ||
        { echo "FAIL README.txt has no step for the $folder folder"; status=1; }
done
# The live stream's section: the command that sends the pose to a UDP input.
if tr -d '\r' < "$u/Nodair/README.txt" | grep -qE '^ +orvo_stream\.exe --serial COM[0-9]+ .*--udp 127\.0\.0\.1:4242'; then
    echo "ok   README.txt shows orvo_stream.exe sending to a UDP input"
else
    echo "FAIL README.txt has no orvo_stream.exe --serial ... --udp 127.0.0.1:4242 command"; status=1
fi
if grep -qiE 'Nodair\\Nodair\\' "$u/Nodair/README.txt"; then
    echo "FAIL README.txt leads to Nodair\\Nodair\\"; status=1
fi
exit $status
