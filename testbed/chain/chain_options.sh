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
    local whole=0 fraction=""
    if [[ "$1" =~ ^0*([0-9]{1,4})(\.([0-9]+))?$ ]]; then
        whole=$((10#${BASH_REMATCH[1]})) fraction=${BASH_REMATCH[3]}
    fi
    if [ "$whole" -lt 1 ] || [ "$whole" -gt 3600 ] || { [ "$whole" -eq 3600 ] && [[ "$fraction" =~ [1-9] ]]; }; then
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

# Whole milliseconds in a checked number of seconds (digits past the third
# decimal dropped).
milliseconds_of() {
    local whole=${1%%.*} fraction=""
    [[ "$1" != *.* ]] || fraction=${1#*.}
    fraction="${fraction}000"
    echo $((10#$whole * 1000 + 10#${fraction:0:3}))
}
