# Long commands with a line of progress (sourced).

# run_with_progress LABEL LOG CMD...: runs CMD with its output in LOG and,
# every PROGRESS_SECONDS (default 30), prints the time so far and LOG's last
# libFuzzer status line. Returns CMD's exit status; an interrupted script
# stops CMD with it.
run_with_progress() {
    local label="$1" log="$2"
    shift 2
    local every="${PROGRESS_SECONDS:-30}"
    "$@" >"$log" 2>&1 &
    local pid=$! start=$SECONDS
    local next=$((start + every))
    trap 'kill "$pid" 2>/dev/null; exit 130' INT TERM
    while kill -0 "$pid" 2>/dev/null; do
        sleep 1
        if [ "$SECONDS" -ge "$next" ] && kill -0 "$pid" 2>/dev/null; then
            local last
            last=$(grep -aE '^#[0-9]+' "$log" | tail -n 1 || true)
            echo "  $label: $((SECONDS - start)) s${last:+, $last}"
            next=$((next + every))
        fi
    done
    trap - INT TERM
    local status=0
    wait "$pid" || status=$?
    return "$status"
}
