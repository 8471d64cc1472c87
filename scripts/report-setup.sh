# Sourced by the report scripts: report_setup NAME TARGET... checks for node
# and npm, installs the peer filters (npm ci in testbed/peers) when missing, and
# builds the targets; sets build to the build directory (ORVO_BUILD_DIR, or
# the linux preset's build/linux). Run from the repository's root ($root).
report_setup() {
    local name="$1"
    shift
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        echo "$name: node and npm are needed (scripts/install-deps.sh peers installs them)" >&2
        exit 1
    fi
    if [ ! -f testbed/peers/node_modules/ahrs/package.json ]; then
        echo "$name: installing the peer filters (npm ci in testbed/peers)" >&2
        (cd testbed/peers && npm ci --no-audit --no-fund >&2)
    fi
    if [ -n "${ORVO_BUILD_DIR:-}" ]; then
        build="$ORVO_BUILD_DIR"
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$build" --target "$@" >&2
    else
        build="$root/build/linux"
        cmake --preset linux >/dev/null
        cmake --build --preset linux --target "$@" >&2
    fi
}
