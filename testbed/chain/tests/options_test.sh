#!/usr/bin/env bash
# Options the chain refuses before it starts anything, and the motion list.
# Usage: options_test.sh RUN_CHAIN CHAIN_MOTIONS
set -uo pipefail
run_chain="$1"; motions="$2"
fail=0
# Each case: arguments | expected message part.
while IFS='|' read -r args expected; do
    [ -n "$args" ] || continue
    read -r -a argv <<<"$args"
    out=$(bash "$run_chain" --app /nonexistent --work /nonexistent "${argv[@]}" 2>&1); status=$?
    if [ "$status" -ne 2 ] || ! grep -qF -- "$expected" <<<"$out"; then
        echo "run_chain.sh $args: exit $status, output: $out (expected exit 2 and '$expected')"; fail=1
    fi
done <<'CASES'
--seed -1|--seed: '-1' is not a whole number
--seed 1.5|--seed: '1.5' is not a whole number
--seed 1234567890123456789|--seed: '1234567890123456789' is not a whole number
--seconds 0|--seconds: '0' is not a number of seconds from 1 to 3600
--seconds 0.5|--seconds: '0.5' is not a number
--seconds 3601|--seconds: '3601' is not a number
--seconds 3600.01|--seconds: '3600.01' is not a number
--seconds 000012345|--seconds: '000012345' is not a number
--seconds 99999999999999999999|--seconds: '99999999999999999999' is not a number
--seconds 1.|--seconds: '1.' is not a number
--seconds 1e3|--seconds: '1e3' is not a number
--seconds abc|--seconds: 'abc' is not a number
--progress 0|--progress: '0' is not a whole number
--motion|--motion needs a value
--bogus|unknown argument --bogus
CASES
# In range, the options pass and the missing app is what stops it.
for seconds in 1 3600 3600.000 0001.5; do
    out=$(bash "$run_chain" --app /nonexistent --work /nonexistent --seed 0 --seconds $seconds --progress 600 2>&1); status=$?
    if [ "$status" -ne 1 ] || ! grep -qF "no chain app in /nonexistent" <<<"$out"; then
        echo "run_chain.sh with options in range (--seconds $seconds): exit $status, output: $out"; fail=1
    fi
done
# The simulator stand-in's quit time from the seconds.
. "$(dirname "$run_chain")/chain_options.sh"
for case in 4:4000 2.5:2500 0033:33000 1.0005:1000 3600.999:3600999; do
    got=$(milliseconds_of "${case%%:*}")
    [ "$got" = "${case#*:}" ] || { echo "milliseconds_of ${case%%:*}: $got, expected ${case#*:}"; fail=1; }
done

list=$("$motions"); status=$?
for name in standard still turns lookup linear check; do
    grep -q "^$name [0-9.]*$" <<<"$list" || { echo "chain_motions lacks $name: $list"; fail=1; }
done
[ "$("$motions" check)" = "check 4.000" ] || { echo "chain_motions check: $("$motions" check)"; fail=1; }
out=$("$motions" lookupp 2>&1); status=$?
if [ "$status" -ne 1 ] || ! grep -qF "unknown motion 'lookupp'; the motions are: standard" <<<"$out"; then
    echo "chain_motions lookupp: exit $status, output: $out"; fail=1
fi
[ "$fail" -eq 0 ] && echo "all option cases refused or passed as expected"
exit "$fail"
