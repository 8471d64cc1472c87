#!/usr/bin/env bash
# The main job's first commands on a fresh copy of the tree (no build/ yet):
# --help lists every motion, --version gives the project version and an
# unknown motion stops it within seconds, naming the motion.
# Usage: run_first_test.sh SOURCE_DIR WORK_DIR VERSION
set -uo pipefail
src="$1"; work="$2"; version="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/copy_tree.sh"
rm -rf "$work"
copy_fresh_tree "$src" "$work/tree" || exit 1
cd "$work/tree"
fail=0

out=$(timeout 600 bash scripts/run.sh --help 2>&1); status=$?
for m in standard still turns lookup linear check; do
    grep -qE "^  $m +[0-9]+\.[0-9]$" <<<"$out" || { echo "run.sh --help lists no motion $m"; fail=1; }
done
[ "$status" -eq 0 ] || { echo "run.sh --help: exit $status"; fail=1; }
[ "$fail" -eq 0 ] || echo "$out"

out=$(bash scripts/run.sh --version 2>&1); status=$?
[ "$status" -eq 0 ] && [ "$out" = "run.sh $version" ] || { echo "run.sh --version: exit $status, '$out'"; fail=1; }

rm -rf build
start=$SECONDS
out=$(timeout 600 bash scripts/run.sh --motion nosuch 2>&1); status=$?
took=$((SECONDS - start))
if [ "$status" -ne 2 ] || ! grep -q "unknown motion 'nosuch'" <<<"$out"; then
    echo "run.sh --motion nosuch: exit $status after $took s, output:"; echo "$out"; fail=1
fi
[ ! -e build/mingw ] || { echo "run.sh --motion nosuch started the Windows build"; fail=1; }
echo "run.sh --motion nosuch on a fresh copy: exit $status after $took s"
[ "$fail" -eq 0 ] && echo "fresh copy: --help, --version and an unknown motion answer as they should"
exit $fail
