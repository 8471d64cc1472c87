#!/usr/bin/env bash
# Runs Nodair under Wine with one bad command line and checks, from the call
# log, that every key definition is bound as the option rules say (in order,
# Latin-1 only, at most 255 characters), that the console follows
# /noConsole, and that the program ends with exit code 0 (check_command_line.py).
#
# The command line goes to Nodair as a wide string: Wine turns the Unix
# arguments into UTF-16 using the locale's character set, so this script runs
# Wine under a UTF-8 locale and writes non-ASCII characters as UTF-8; the
# debugger tool then starts Nodair with CreateProcessW and that string. The
# first key of latin1_limits (U+00E9 U+00FF) checks the conversion itself:
# under any other locale it would not arrive as two characters.
# Usage: command_line_test.sh CASE PYTHON WINE_RUN APP_DIR TOOLS_DIR WORK_DIR
set -euo pipefail
case_name="$1"; python="$2"; wine_run="$3"; app="$4"; tools="$5"; work="$6"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../../wine/wine_common.sh"
require_test_bed

export LC_ALL=C.UTF-8
[ "$(locale charmap 2>/dev/null)" = "UTF-8" ] || { echo "no UTF-8 locale (C.UTF-8) to pass wide arguments"; exit 1; }

repeat() {  # TEXT COUNT
    local out="" i
    for ((i = 0; i < $2; i++)); do out+="$1"; done
    printf '%s' "$out"
}

# UTF-8 of the characters used below.
E_ACUTE=$'\xc3\xa9'      # U+00E9
Y_DIAERESIS=$'\xc3\xbf'  # U+00FF, the last Latin-1 character
N_TILDE=$'\xc3\xb1'      # U+00F1
A_MACRON=$'\xc4\x80'     # U+0100, the first character above Latin-1
LONG_S=$'\xc5\xbf'       # U+017F, folds to s outside ASCII
EURO=$'\xe2\x82\xac'     # U+20AC
KELVIN=$'\xe2\x84\xaa'   # U+212A, folds to k outside ASCII
CJK=$'\xe4\xb8\xad'      # U+4E2D
WIDE_COLON=$'\xef\xbc\x9a'  # U+FF1A
EMOJI=$'\xf0\x9f\x98\x80'   # U+1F600, a surrogate pair in UTF-16

# Each case sets: arguments (the command line after the program), expected
# (the key definitions in call-log form: bytes above 0x7E as \xNN, \ " tab
# escaped), console (1 when the console is to be allocated).
expected=()
case "$case_name" in
latin1_limits)
    a255=$(repeat a 255)
    arguments="/keyCenter:${E_ACUTE}+${Y_DIAERESIS} /keyCenter:shift+${A_MACRON} /keyCenter:${EURO}"
    arguments+=" /keyCenter:ctrl+${EMOJI} /keyCenter:${CJK}+a"
    arguments+=" /keyCenter:${a255}${A_MACRON}"        # the 256th character: examined
    arguments+=" /keyCenter:${a255}a${A_MACRON}x"      # the 257th: beyond, cut to 255
    arguments+=" /keyCenter:$(repeat "$N_TILDE" 279)${CJK}$(repeat "$N_TILDE" 20)"
    arguments+=" /${KELVIN}eyCenter:k /keyCenter${WIDE_COLON}c /noCon${LONG_S}ole"  # no ASCII match: ignored
    expected=('\xE9+\xFF' '' '' '' '' '' "$a255" "$(repeat '\xF1' 255)")
    console=1
    ;;
long_keys)
    digits=$(repeat 0123456789 30)
    blanks=$(repeat 'a b ' 75)
    arguments="/keyCenter:${digits} /KEYCENTER:$(repeat x 255) /keyCenter:$(repeat y 256)"
    arguments+=" \"/keyCenter:${blanks}\" /keyCenter:$(repeat z 1000) /noConsole"
    expected=("${digits:0:255}" "$(repeat x 255)" "$(repeat y 255)" "${blanks:0:255}" "$(repeat z 255)")
    console=0
    ;;
many_options)
    # 500 keys (some empty, some repeated) among 516 options that are ignored.
    arguments=""; key=""
    for ((i = 1; i <= 500; i++)); do
        if ((i % 50 == 0)); then key=""; elif ((i % 7 != 0)); then key="shift+k$i"; fi  # every 7th repeats
        arguments+=" /keyCenter:$key"
        expected+=("$key")
        if ((i % 2 == 0)); then arguments+=" /ignored$i"; fi
        if ((i % 3 == 0)); then arguments+=" /keyCenter$i"; fi
        if ((i % 5 == 0)); then arguments+=" /noConsoleX"; fi
    done
    arguments+=" /noconsole"
    console=0
    ;;
empty_and_quoted)
    # Windows splitting: quotes group and are removed, \" is a quote,
    # 2n backslashes before a quote give n, other backslashes stay.
    arguments='"" "/keyCenter:a b" /keyCenter:"" "/keyCenter:" /keyCenter:"tab shift"+x /keyCenter:a\"b'
    arguments+=' "/keyCenter:c:\\" " " "/keyCenter:alt'$'\t''f" "/noConsole" /keyCenter:x\\y "/keyCenter:open end'
    expected=('a b' '' '' 'tab shift+x' 'a\"b' 'c:\\' 'alt\tf' 'x\\\\y' 'open end')
    console=0
    ;;
no_arguments)
    arguments='   '
    console=1
    ;;
*)
    echo "unknown case $case_name"; exit 2
    ;;
esac

rm -rf "$work"; mkdir -p "$work"
printf 'sim clock 100000\nsim at 1 quit\n' > "$work/scenario"
export NODAIR_SCENARIO NODAIR_CALL_LOG
NODAIR_SCENARIO=$(winpath "$work/scenario")
NODAIR_CALL_LOG=$(winpath "$work/calls.log")
: > "$work/calls.log"
command_line="\"$(winpath "$app/Nodair.exe")\"${arguments:+ $arguments}"
printf '%s\n' "$command_line" > "$work/command_line.txt"
echo "command line: ${#command_line} characters in UTF-8, ${#expected[@]} key definitions expected"
run_wine_tool "$work/wine.out" "$wine_run" "$tools/nodair_run.exe" "$NODAIR_CALL_LOG" 240000 -raw "$command_line"

for key in ${expected[@]+"${expected[@]}"}; do printf '%s\n' "$key"; done > "$work/expected_keys"
printf '%s: ' "$case_name"
"$python" "$here/check_command_line.py" "$work/calls.log" "$work/expected_keys" "$console" || {
    status=$?; report_test_bed "$work/calls.log" "$work/wine.out"; exit $status
}
