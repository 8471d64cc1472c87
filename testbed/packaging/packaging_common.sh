# Helpers for the packaging tests (sourced).

# Files and links under a folder, one a line, sorted: "path" or "path -> target".
list_tree() {
    (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort | while read -r f; do
        if [ -L "$f" ]; then echo "$f -> $(readlink "$f")"; else echo "$f"; fi
    done)
}

# An expected list with the build's configuration (ORVO_BUILD_CONFIG, as in
# orvomathTargets-<config>.cmake) filled in, written to a file.
expected_list() {  # name output_file
    sed "s/@config@/${ORVO_BUILD_CONFIG:-noconfig}/" "$packaging_dir/$1" > "$2"
}

# Compares a list with the expected one; prints both on a difference.
expect_list() {  # what expected_file actual_file
    if diff -u "$2" "$3"; then
        echo "ok   $1 ($(wc -l < "$2") entries)"
    else
        echo "FAIL $1"; return 1
    fi
}

expect() {  # what got expected
    if [ "$2" = "$3" ]; then echo "ok   $1: $2"; else echo "FAIL $1"; echo "  got:      $2"; echo "  expected: $3"; return 1; fi
}

# Configures, builds and runs the consumer project; its readme_loop output
# must equal the reference and its version print the version.
# Usage: run_consumer WORK REFERENCE_OUTPUT VERSION [cmake arguments...]
run_consumer() {
    local work="$1" reference="$2" version="$3"; shift 3
    cmake -S "$packaging_dir/consumer" -B "$work" -G Ninja -DORVO_EXAMPLE="$example" "$@" >"$work.configure.log" 2>&1 ||
        { cat "$work.configure.log"; echo "FAIL consumer configure"; return 1; }
    cmake --build "$work" >"$work.build.log" 2>&1 || { cat "$work.build.log"; echo "FAIL consumer build"; return 1; }
    "$work/readme_loop" > "$work/readme_loop.out"
    expect_list "README example output" "$reference" "$work/readme_loop.out"
    expect "header version macros" "$("$work/version_print")" "$version ${version//./ }"
}
