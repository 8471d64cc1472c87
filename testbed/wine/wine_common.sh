# Helpers for the Wine test scripts (sourced).
# Windows form of a Unix path, through Wine's Z: drive.
winpath() {
    local p="$1"
    printf 'Z:%s' "${p//\//\\}"
}

# Copies a scenario into the work folder with @UTILITY@ set to the folder of
# the utility stand-ins, in Windows form.
# Bless mode: the run's output becomes the expected file, unless it is empty
# or holds a harness complaint (a failure of the test bed is never blessed).
bless_expected() {
    local got="$1" expected="$2" raw="$3"
    if ! [ -s "$got" ]; then
        echo "bless: nothing to write from $got (see $raw)"
        return 1
    fi
    if grep -Eq 'UNKNOWN|NOT PATCHED|BAD-HANDLE|BAD-THIS|STOPPED' "$got"; then
        echo "bless: $got holds a harness complaint; not written (see $raw)"
        return 1
    fi
    if [ -n "${NODAIR_VERSION:-}" ]; then
        # The version as @VERSION@, so that a version change leaves the file alone.
        sed "s/${NODAIR_VERSION//./\\.}/@VERSION@/g" "$got" > "$expected"
    else
        cp "$got" "$expected"
    fi
    echo "blessed $expected ($(wc -l < "$expected") lines): review it with git diff"
}

prepare_scenario() {
    local source="$1" target="$2" utility="$3"
    local replacement
    replacement=$(winpath "$utility")
    replacement=${replacement//\\/\\\\}
    sed "s|@UTILITY@|${replacement}|g" "$source" > "$target"
}

# --- processes of one prefix -------------------------------------------------
# The file the prefix fixture writes once the prefix runs programs.
prefix_ready_file() {
    printf '%s/testbed-ready' "${1%/}"
}

# Name of the folder holding the prefix's server socket: server-DEV-INODE of
# the prefix folder, in hexadecimal (the server's working folder).
prefix_server_folder() {
    local dev inode
    read -r dev inode < <(stat -L -c '%d %i' "$1" 2>/dev/null) || return 1
    printf 'server-%x-%x' "$dev" "$inode"
}

# "pid executable" of every running Wine program (wine, its preloader,
# wineserver), from one pass over /proc.
wine_programs() {
    find /proc -mindepth 2 -maxdepth 2 -path '/proc/[0-9]*/exe' -lname '*/wine*' -printf '%h %l\n' 2>/dev/null |
        sed 's|^/proc/||'
    return 0
}

# Ids of the running Wine processes that belong to the prefix: started with
# WINEPREFIX set to it, or a server whose working folder is the prefix's
# socket folder. Other prefixes' processes and everything that is not a
# Wine program are left out.
prefix_processes() {
    prefix_process_matches "$1" | sort -un
}

prefix_process_matches() {
    local prefix="${1%/}" server pid exe cwd
    local -a environs=()
    server=$(prefix_server_folder "$prefix") || server=""
    while read -r pid exe; do
        environs+=("/proc/$pid/environ")
        if [ -n "$server" ] && [[ "${exe##*/}" == wineserver* ]]; then
            cwd=$(readlink "/proc/$pid/cwd" 2>/dev/null) || continue
            [ "${cwd##*/}" = "$server" ] && echo "$pid"
        fi
    done < <(wine_programs)
    [ ${#environs[@]} -gt 0 ] || return 0
    grep -lzxF -e "WINEPREFIX=$prefix" -e "WINEPREFIX=$prefix/" "${environs[@]}" 2>/dev/null |
        sed -e 's|^/proc/||' -e 's|/environ$||'
    return 0
}

# True while a Wine server of the prefix runs.
prefix_server_running() {
    local pid exe
    for pid in $(prefix_processes "$1"); do
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        [[ "${exe##*/}" == wineserver* ]] && return 0
    done
    return 1
}

# "pid name" for each id, for messages.
describe_processes() {
    local pid
    for pid in "$@"; do
        printf '%s(%s) ' "$pid" "$({ tr '\0' ' ' < "/proc/$pid/cmdline"; } 2>/dev/null | cut -c1-60 | sed 's/ *$//')"
    done
}

# Waits up to $2 seconds until the prefix has no process left.
wait_prefix_empty() {
    local prefix="$1" seconds="$2" i
    for ((i = 0; i < seconds * 2; i++)); do
        [ -z "$(prefix_processes "$prefix")" ] && return 0
        sleep 0.5
    done
    [ -z "$(prefix_processes "$prefix")" ]
}

# Ends every process of the prefix and only those: first through the
# prefix's own server, then each process still running from the prefix
# (service processes whose server is gone) by its id. Fails if any is left.
end_prefix_processes() {
    local prefix="${1%/}" pids signal i
    [ -n "$(prefix_processes "$prefix")" ] || return 0
    WINEPREFIX="$prefix" timeout 60 wineserver -k >/dev/null 2>&1 || true
    for ((i = 0; i < 60; i++)); do  # the server ends its clients, then itself
        prefix_server_running "$prefix" || break
        sleep 0.5
    done
    wait_prefix_empty "$prefix" 5 && return 0
    for signal in TERM KILL; do
        pids=$(prefix_processes "$prefix")
        [ -n "$pids" ] || return 0
        # shellcheck disable=SC2086
        echo "ending by id (SIG$signal), left by the server of $prefix: $(describe_processes $pids)"
        # shellcheck disable=SC2086
        kill -s "$signal" $pids 2>/dev/null || true
        wait_prefix_empty "$prefix" 15 && return 0
    done
    pids=$(prefix_processes "$prefix")
    # shellcheck disable=SC2086
    echo "TEST BED: processes of $prefix still running: $(describe_processes $pids)"
    return 1
}

# --- test-bed checks for the test scripts -------------------------------------
# Fails the test at once, saying so, when the prefix its fixture makes is not
# ready (the fixture failed, did not run, or another run tore it down).
require_test_bed() {
    [ -n "${TESTBED_WINE_FIXTURE:-}" ] || return 0
    if [ ! -f "$(prefix_ready_file "$WINEPREFIX")" ]; then
        echo "TEST BED: Wine prefix $WINEPREFIX is not ready (its setup fixture failed or did not run); Nodair was not run"
        exit 1
    fi
}

# Runs a command (Wine and the debugger runner), its output to a file;
# wine_status holds its exit status. Under a fixture, a run whose prefix has
# lost its server (its processes then wait for ever) is stopped and says so.
run_wine_tool() {
    local output="$1"; shift
    local pid gone=0
    wine_status=0
    "$@" </dev/null >"$output" 2>&1 &
    pid=$!
    while [ -n "${TESTBED_WINE_FIXTURE:-}" ] && kill -0 "$pid" 2>/dev/null; do
        sleep 3
        if prefix_server_running "$WINEPREFIX" || ! kill -0 "$pid" 2>/dev/null; then
            gone=0
        elif ((++gone >= 3)); then
            echo "TEST BED: the Wine server of $WINEPREFIX went away during the run; stopped it" >>"$output"
            kill "$pid" 2>/dev/null || true
            break
        fi
    done
    wait "$pid" || wine_status=$?
}

# After a failed check: says whether the test bed is the cause (prefix gone
# or not ready, server gone, the program never ran), with Wine's own output.
report_test_bed() {
    local log="$1" output="$2"
    if [ -n "${TESTBED_WINE_FIXTURE:-}" ] && [ ! -f "$(prefix_ready_file "$WINEPREFIX")" ]; then
        echo "TEST BED: Wine prefix $WINEPREFIX is no longer ready (torn down during the test?)"
    elif [ -n "${TESTBED_WINE_FIXTURE:-}" ] && ! prefix_server_running "$WINEPREFIX"; then
        echo "TEST BED: the Wine server of $WINEPREFIX is gone (Wine exited with status ${wine_status:-?})"
    fi
    if [ ! -s "$log" ]; then
        echo "TEST BED: the call log is empty: the debugger runner never ran under Wine (status ${wine_status:-?})"
    elif grep -q '^timeout$' "$log"; then
        echo "note: the debugger runner's time limit ran out (a loaded machine, or the program did not end)"
    fi
    if [ -s "$output" ]; then
        echo "Wine's output (last 20 lines of $output):"
        tail -20 "$output" | sed 's/^/  /'
    fi
}
