#!/usr/bin/env bash
# The main job: builds the library and runs a caller through it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh native
cmake --preset linux >/dev/null
cmake --build --preset linux --target orvo_demo
./build/linux/examples/orvo_demo
