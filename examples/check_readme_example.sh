#!/usr/bin/env bash
# The README's example loop is exactly examples/readme_loop.c.
set -euo pipefail
readme="$1"; source="$2"
block=$(awk '/<!-- readme_loop.c -->/{f=1; next} /<!-- \/readme_loop.c -->/{f=0} f' "$readme" | sed '1d;$d')
if ! diff <(printf '%s\n' "$block") "$source"; then
    echo "README example differs from $source"; exit 1
fi
