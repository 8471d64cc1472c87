#!/usr/bin/env bash
# A project that adds the source tree with add_subdirectory gets only the
# library: no tests, programs or rig, an include path that holds only the
# public header, and a default build that makes only liborvomath.
# Usage: subproject_test.sh SOURCE_TREE VERSION EXAMPLE_SOURCE EXAMPLE_PROGRAM WORK
set -euo pipefail
source_tree="$1"; version="$2"; example="$3"; example_program="$4"; work="$5"
packaging_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$packaging_dir/packaging_common.sh"
status=0

rm -rf "$work"; mkdir -p "$work"
"$example_program" > "$work/reference.out"
run_consumer "$work/consumer" "$work/reference.out" "$version" -DORVO_SOURCE_TREE="$source_tree" || status=1

# orvomath_static (for the repository's own checks) is defined but left out of the default build.
expect "targets of the subproject" \
    "$(sed -n 's/^targets //p' "$work/consumer/found.txt" | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ')" \
    "orvomath orvomath_static " || status=1
if [ -e "$work/consumer/orvomath/orvomath/liborvomath_static.a" ]; then
    echo "FAIL the default build made liborvomath_static.a"; status=1
fi
includes=$(sed -n 's/^includes //p' "$work/consumer/found.txt")
headers=""
IFS=';' read -r -a dirs <<< "$includes"
for d in "${dirs[@]}"; do
    d=${d#\$<BUILD_INTERFACE:}; d=${d%>}
    headers="$headers$(cd "$d" && find . -type f -printf '%P ')"
done
expect "headers on the include path" "$headers" "orvomath.h " || status=1
exit $status
