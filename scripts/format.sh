#!/usr/bin/env bash
# Formats the C and C++ sources with the repository's .clang-format.
# Usage: scripts/format.sh [--check]
#   --check    change nothing; fail on any difference
#   --help     this text; --version the project version
#   CLANG_FORMAT  the clang-format to run (default clang-format)
# Rewrites the files git knows of (*.c, *.cpp, *.h) in place, unless --check.
# Exit codes: 0 formatted (or, with --check, every file matches), 1 a file
# differs or clang-format failed, 2 a bad option.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
. scripts/script_options.sh
who=format.sh
answer_help_and_version "$@"
[ $# -eq 0 ] || { [ $# -eq 1 ] && [ "$1" = "--check" ]; } || refuse_argument "unknown argument ${2:-$1}"
clang_format="${CLANG_FORMAT:-clang-format}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h' | grep -v '^build/')
else
    mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = "--check" ]; then
    "$clang_format" --dry-run --Werror "${files[@]}" || exit 1
    echo "format check: ${#files[@]} files match .clang-format"
else
    "$clang_format" -i "${files[@]}"
fi
