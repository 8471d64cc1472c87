#!/usr/bin/env bash
# lintian on the Debian packages: no errors. Warnings and notes are printed.
# Usage: lintian_test.sh PACKAGE.deb...
set -euo pipefail
out=$(lintian --no-tag-display-limit --info "$@" 2>&1) || true
printf '%s\n' "$out"
errors=$(printf '%s\n' "$out" | grep -c '^E: ' || true)
echo "lintian: $errors errors, $(printf '%s\n' "$out" | grep -c '^W: ' || true) warnings"
[ "$errors" -eq 0 ]
