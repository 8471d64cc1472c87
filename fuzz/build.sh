#!/usr/bin/env bash
# Builds the libFuzzer harnesses, the library's and the estimator's (clang++, -fsanitize=fuzzer,address,undefined
# plus float-cast-overflow) and their starting corpora.
# Usage: fuzz/build.sh <build dir> [coverage]
# With "coverage": a source-coverage replayer (no sanitizers) instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: fuzz/build.sh <build dir> [coverage]}"
kind="${2:-fuzz}"

need=""
for p in cmake ninja-build clang libclang-rt-dev $([ "$kind" = coverage ] && echo llvm); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -q
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $need
fi

cov=OFF; [ "$kind" = coverage ] && cov=ON
CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVO_FUZZ_COVERAGE="$cov" >/dev/null
cmake --build "$build" >/dev/null
if [ "$kind" != coverage ]; then
    rm -rf "$build/seeds" && mkdir -p "$build/seeds" "$build/corpus" "$build/artifacts"
    "$build/orvo_fuzz_seeds" "$build/seeds" >/dev/null
    rm -rf "$build/orvoahrs/seeds" && mkdir -p "$build/orvoahrs/seeds" "$build/orvoahrs/corpus" "$build/orvoahrs/artifacts"
    "$build/orvoahrs_fuzz_seeds" "$build/orvoahrs/seeds" >/dev/null
fi
