#!/usr/bin/env bash
# Installs the packages a job needs on a fresh Debian machine.
# Usage: scripts/install-deps.sh [all|run|native|build|python|dotnet|peers]   (default: all)
#   all     everything the tests need: native, Windows side, peer filters
#   run     the main job (scripts/run.sh) only: CMake, Ninja, g++, matplotlib,
#           MinGW-w64, 32-bit Wine; no npm registry needed
#   native  the native build and tests, with the peer filters
#   build   the linux preset's build and packages: CMake, Ninja, g++, GoogleTest
#           (the preset builds the tests), dpkg-dev, file, pkg-config
#   python  build, with Debian's NumPy, setuptools, pip and venv for the Python package
#   dotnet  build, with Mono for the .NET binding
#   peers   node, npm and the peer filters of the accuracy report (npm ci in testbed/peers)
#   --help  this text; --version the project version
# Installs with apt-get (through sudo when not root) only the packages that
# are missing, adds the i386 architecture for Wine, and for the peer filters
# writes testbed/peers/node_modules. Says what it is about to do before it does
# it; prints nothing when all is in place.
# Exit codes: 0 everything in place, 1 an installation failed, 2 a bad argument.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/script_options.sh"
who=install-deps.sh
answer_help_and_version "$@"
[ $# -le 1 ] || refuse_argument "unexpected argument $2"
want="${1:-all}"
case "$want" in
all | run | native | build | python | dotnet | peers) ;;
*) refuse_argument "unknown set '$want' (all, run, native, build, python, dotnet or peers)" ;;
esac
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

native_pkgs="cmake ninja-build g++ clang-format libgtest-dev libgmock-dev libbenchmark-dev python3-matplotlib clang libclang-rt-dev socat pkg-config dpkg-dev file lintian
  python3-numpy python3-setuptools python3-pip python3-venv mono-mcs mono-runtime libmono-system-core4.0-cil arduino-mk arduino-core-avr gcc-avr avr-libc"
# What the main job builds and runs with: a host tool, the Windows side
# under Wine and the report.
run_pkgs="cmake ninja-build g++ python3-matplotlib"
build_pkgs="cmake ninja-build g++ libgtest-dev libgmock-dev dpkg-dev file pkg-config"
python_pkgs="$build_pkgs python3-numpy python3-setuptools python3-pip python3-venv"
dotnet_pkgs="$build_pkgs mono-mcs mono-runtime libmono-system-core4.0-cil"
win_run_pkgs="g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386"
# The Windows side's tests beside that: the Microsoft-ABI libraries (clang,
# lld), the PE and zip checks.
win_test_pkgs="xvfb xauth clang lld llvm python3-pefile unzip"

missing=""
check() {
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
}

case "$want" in
all | native) check $native_pkgs ;;
run) check $run_pkgs ;;
build) check $build_pkgs ;;
python) check $python_pkgs ;;
dotnet) check $dotnet_pkgs ;;
esac
peers=0
case "$want" in all | native | peers) peers=1 ;; esac
# The machine's own Node.js may already bring npm; Debian's npm could clash with it.
if [ "$peers" -eq 1 ] && { ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; }; then
    missing="$missing nodejs npm"
fi
add_i386=0
if [ "$want" = "all" ] || [ "$want" = "run" ]; then
    dpkg --print-foreign-architectures | grep -qx i386 || add_i386=1
    check $win_run_pkgs
    [ "$want" = "run" ] || check $win_test_pkgs
fi

if [ -n "$missing" ] || [ "$add_i386" -eq 1 ]; then
    pkgs=$(echo $missing)
    if [ "$add_i386" -eq 1 ]; then
        echo "install-deps.sh: adding the i386 architecture to dpkg (32-bit Wine needs it)"
        $SUDO dpkg --add-architecture i386
    fi
    echo "install-deps.sh: installing with apt-get${SUDO:+ (through sudo)}: ${pkgs:-nothing new, package lists only}"
    $SUDO apt-get update -q
    if [ -n "$pkgs" ]; then
        $SUDO apt-get install -y -q --no-install-recommends $pkgs
    fi
fi

# The peer filters of the accuracy report (npm package ahrs, pinned by the lock file).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "$peers" -eq 1 ] && [ ! -f "$root/testbed/peers/node_modules/ahrs/package.json" ]; then
    echo "install-deps.sh: installing the peer filters into testbed/peers/node_modules (npm ci)"
    (cd "$root/testbed/peers" && npm ci --no-audit --no-fund --loglevel=error)
fi
