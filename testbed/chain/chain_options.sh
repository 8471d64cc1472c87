# Checks of the chain's options, shared by run_chain.sh and scripts/run.sh
# (sourced). Each prints a message naming the option and returns 1 when the
# value is out of range.

# A seed: a whole number from 0 to 999999999999999999.
check_seed() {
    if ! [[ "$1" =~ ^[0-9]{1,18}$ ]]; then
        echo "${who:-chain}: --seed: '$1' is not a whole number from 0 to 999999999999999999" >&2
        return 1
    fi
}

# Seconds of the run: a number from 1 to 3600 (decimals allowed).
check_seconds() {
    if ! [[ "$1" =~ ^[0-9]+(\.[0-9]+)?$ ]] || ! awk -v s="$1" 'BEGIN { exit !(s >= 1 && s <= 3600) }'; then
        echo "${who:-chain}: --seconds: '$1' is not a number of seconds from 1 to 3600" >&2
        return 1
    fi
}

# Seconds between progress lines: a whole number from 1 to 600.
check_progress() {
    if ! [[ "$1" =~ ^[0-9]{1,3}$ ]] || [ "$1" -lt 1 ] || [ "$1" -gt 600 ]; then
        echo "${who:-chain}: --progress: '$1' is not a whole number of seconds from 1 to 600" >&2
        return 1
    fi
}
