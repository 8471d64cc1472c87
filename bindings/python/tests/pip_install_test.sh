#!/usr/bin/env bash
# `pip install .` of the package, offline with Debian's setuptools, from a
# copy of the repository's files it reads (the package and CMakeLists.txt,
# where the version is), into a target folder: the files, the version, and
# a source tree left as it was (no build/, no *.egg-info).
# Usage: pip_install_test.sh SOURCE_ROOT PYTHON VERSION WORK
set -euo pipefail
src="$1"; python="$2"; version="$3"; work="$4"
rm -rf "$work"; mkdir -p "$work/src/bindings"
cp "$src/CMakeLists.txt" "$work/src/"
cp -r "$src/bindings/python" "$work/src/bindings/python"
rm -rf "$work/src/bindings/python/build" "$work/src/bindings/python/"*.egg-info
find "$work/src/bindings/python" -name __pycache__ -prune -exec rm -rf {} +
(cd "$work/src" && find . | LC_ALL=C sort) >"$work/tree-before.txt"
(cd "$work/src/bindings/python" &&
    PIP_DISABLE_PIP_VERSION_CHECK=1 "$python" -m pip install --no-index --no-build-isolation --no-cache-dir \
        --target "$work/target" . >"$work/pip.log" 2>&1) || { cat "$work/pip.log"; echo "FAIL pip install"; exit 1; }
(cd "$work/src" && find . | LC_ALL=C sort) >"$work/tree-after.txt"
if ! diff -u "$work/tree-before.txt" "$work/tree-after.txt"; then echo "FAIL pip install wrote into the source tree"; exit 1; fi
echo "ok   source tree as it was"
got=$(cd "$work/target" && find orvomath -name '*.py' | LC_ALL=C sort | tr '\n' ' ')
want="orvomath/__init__.py orvomath/_built_from.py orvomath/_caller.py orvomath/_checks.py orvomath/_library.py orvomath/_record.py orvomath/_replay.py orvomath/_search.py orvomath/_tracker.py orvomath/_version.py "
if [ "$got" != "$want" ]; then echo "FAIL installed files"; echo "  got:      $got"; echo "  expected: $want"; exit 1; fi
echo "ok   installed files"
found=$(cd "$work" && "$python" -c "import sys; sys.path.insert(0, 'target'); import orvomath; print(orvomath.__version__)")
if [ "$found" != "$version" ]; then echo "FAIL version $found, expected $version"; exit 1; fi
echo "ok   version $found"
