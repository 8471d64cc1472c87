# Options every script answers (sourced; the script sets `who` first):
# --help prints the script's opening comment, --version the project version
# as written in project() of the top-level CMakeLists.txt, and an unknown
# option gets the usage on standard error and exit code 2.

script_options_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The project version, from the one place it is written.
project_version() {
    sed -n 's/^project(orvomath VERSION \([0-9][0-9.]*\).*/\1/p' "$script_options_root/CMakeLists.txt"
}

# The opening comment of the script that sourced this file, without '# '.
script_usage() {
    awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "${BASH_SOURCE[-1]}"
}

# Handles --help and --version wherever they stand among the arguments.
answer_help_and_version() {
    local a
    for a in "$@"; do
        case "$a" in
        -h | --help) script_usage; exit 0 ;;
        --version) echo "$who $(project_version)"; exit 0 ;;
        esac
    done
}

# Refuses an argument: the reason and the usage on standard error, exit 2.
refuse_argument() {
    { echo "$who: $1"; echo; script_usage; } >&2
    exit 2
}
