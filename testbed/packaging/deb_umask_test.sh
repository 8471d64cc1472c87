#!/usr/bin/env bash
# The Debian packages from a checkout made with umask 002 (files 664, as
# many user accounts have them) pass lintian like those of a 644 checkout.
# Usage: deb_umask_test.sh SOURCE_DIR WORK
set -euo pipefail
src="$1"; work="$2"
packaging_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$packaging_dir/../first_run/copy_tree.sh"
rm -rf "$work"
copy_fresh_tree "$src" "$work/tree"
chmod -R g+w "$work/tree"
{ cmake -S "$work/tree" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVO_BUILD_TESTS=OFF \
      -DORVO_BUILD_PROGRAMS=OFF && cmake --build "$work/build" &&
  cpack --config "$work/build/CPackConfig.cmake" -B "$work/packages" -G DEB; } > "$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log"; echo "FAIL the packages did not build (log: $work/build.log)"; exit 1; }
bash "$packaging_dir/lintian_test.sh" "$work"/packages/*.deb
