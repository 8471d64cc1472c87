#!/usr/bin/env bash
# Formats the C and C++ sources with the repository's .clang-format.
# Usage: scripts/format.sh [--check]   (--check changes nothing and fails on any difference)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
clang_format="${CLANG_FORMAT:-clang-format}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h' | grep -v '^build/')
else
    mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = "--check" ]; then
    "$clang_format" --dry-run --Werror "${files[@]}"
    echo "format check: ${#files[@]} files match .clang-format"
else
    "$clang_format" -i "${files[@]}"
fi
