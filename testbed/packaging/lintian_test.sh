#!/usr/bin/env bash
# lintian on the Debian packages: no errors. Warnings and notes are printed.
# Usage: lintian_test.sh PACKAGE.deb...
set -euo pipefail
for deb in "$@"; do [ -f "$deb" ] || { echo "FAIL no package $deb"; exit 1; }; done
rc=0
out=$(lintian --tag-display-limit 0 "$@" 2>&1) || rc=$?
printf '%s\n' "$out"
# lintian exits 1 when it reports errors, other codes when it cannot check.
if [ "$rc" -gt 1 ]; then echo "FAIL lintian could not check the packages (exit $rc)"; exit 1; fi
errors=$(printf '%s\n' "$out" | grep -c '^E: ' || true)
echo "lintian: $errors errors, $(printf '%s\n' "$out" | grep -c '^W: ' || true) warnings"
[ "$errors" -eq 0 ] && [ "$rc" -eq 0 ]
