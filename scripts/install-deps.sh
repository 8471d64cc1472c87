#!/usr/bin/env bash
# Installs every package the build and the tests need on a fresh Debian machine.
# Usage: scripts/install-deps.sh [native|all]   (default: all)
set -euo pipefail
want="${1:-all}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

native_pkgs="cmake ninja-build g++ libgtest-dev libgmock-dev python3-matplotlib clang libclang-rt-dev"
win_pkgs="g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 xvfb xauth clang lld llvm"

missing=""
check() {
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
}

check $native_pkgs
# The machine's own Node.js may already bring npm; Debian's npm could clash with it.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    missing="$missing nodejs npm"
fi
if [ "$want" = "all" ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
        missing="$missing force-update"
    fi
    check $win_pkgs
fi

if [ -n "$missing" ]; then
    pkgs=$(echo "$missing" | tr ' ' '\n' | grep -v '^force-update$' | tr '\n' ' ')
    $SUDO apt-get update -q
    if [ -n "${pkgs// /}" ]; then
        $SUDO apt-get install -y -q --no-install-recommends $pkgs
    fi
fi

# The peer filters of the accuracy report (npm package ahrs, pinned by the lock file).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ ! -f "$root/rig/peers/node_modules/ahrs/package.json" ]; then
    (cd "$root/rig/peers" && npm ci --no-audit --no-fund --loglevel=error)
fi
