#!/usr/bin/env bash
# NodairCheck.exe under Wine, in a folder laid out for one case; checks its
# exit code and the lines it must print.
# Usage: check_test.sh CASE WINE_RUN CHECK_EXE APP_DIR GCC_HEADSET MSABI_HEADSET UTILITY_DIR WORK_DIR
#                      PYTHON X64_LIBRARY VERSION
#   APP_DIR: Nodair's test folder (the headset and SimConnect stand-ins)
#   X64_LIBRARY: a 64-bit DLL; VERSION: the project's version
set -euo pipefail
case_name="$1"; wine_run="$2"; check_exe="$3"; app="$4"; gcc_headset="$5"; msabi_headset="$6"
utility="$7"; work="$8"; python="$9"; x64_library="${10}"; version="${11}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../wine/wine_common.sh"
require_test_bed
assembly="Microsoft.FlightSimulator.SimConnect "
dir="$work/folder"
if [[ "$case_name" == long_folder_* ]]; then
    # A folder whose Windows path (Z:\...) is exactly this long, in names
    # of at most 100 characters.
    length="${case_name#long_folder_}"
    dir="$work/f"
    while [ $(( ${#dir} + 2 )) -lt "$length" ]; do
        room=$(( length - ${#dir} - 3 ))
        [ "$room" -gt 100 ] && room=100
        [ "$room" -lt 1 ] && room=1
        dir="$dir/$(printf '%*s' "$room" '' | tr ' ' d)"
    done
    [ $(( ${#dir} + 2 )) -eq "$length" ] || { echo "TEST BED: cannot make a folder path of $length characters"; exit 1; }
fi

rm -rf "$work"; mkdir -p "$dir/$assembly"
cp "$check_exe" "$app/KestoDevice_DLL.dll" "$dir/"
cp "$app/SimConnect.dll" "$app/$assembly.manifest" "$dir/$assembly/"
: > "$work/calls.log"
printf 'headset attitude 1.0 0.5 -0.5\nheadset period 30\n' > "$work/scenario"
export NODAIR_SCENARIO NODAIR_CALL_LOG
NODAIR_SCENARIO=$(winpath "$work/scenario")
NODAIR_CALL_LOG=$(winpath "$work/calls.log")

utility_pid=""
system_library=""
clean_up() {
    if [ -n "$utility_pid" ]; then kill "$utility_pid" 2>/dev/null || true; wait "$utility_pid" 2>/dev/null || true; fi
    [ -z "$system_library" ] || rm -f "$system_library"
}
trap clean_up EXIT
arguments=()
expected_exit=0
expected_lines=()
expected_calls=""
case "$case_name" in
everything)
    expected_lines=("ok   SimConnect assembly \"$assembly\" version 10.0.60905.0 (x86) activates"
        "ok   SimConnect.dll exports the 12 functions Nodair calls"
        "ok   KestoDevice_DLL.dll exports the 8 members of class KestoDevice"
        "ok   KestoDevice_DLL.dll loads" "ok   Halvex.exe is not running" "ok   Nodair would start.") ;;
assembly_missing)
    rm -r "${dir:?}/$assembly"
    expected_exit=1
    expected_lines=("FAIL SimConnect assembly \"$assembly\" version 10.0.60905.0 (x86) cannot be activated (error 14001)."
        "     a SimConnect client installer for it; install that, then run this check again."
        "ok   KestoDevice_DLL.dll exports the 8 members of class KestoDevice"
        "FAIL Nodair would not start: fix the lines marked FAIL.") ;;
other_assembly_version)
    sed -i 's/version="10.0.60905.0"/version="10.0.61259.0"/' "$dir/$assembly/$assembly.manifest"
    expected_exit=1
    expected_lines=("FAIL SimConnect assembly \"$assembly\" version 10.0.60905.0 (x86) cannot be activated (error 14001)."
        "FAIL Nodair would not start: fix the lines marked FAIL.") ;;
headset_library_missing)
    rm "$dir/KestoDevice_DLL.dll"
    expected_exit=1
    expected_lines=("FAIL KestoDevice_DLL.dll is not in $(winpath "$dir")\\"
        "     folder, the folders on PATH.)"
        "ok   SimConnect.dll exports the 12 functions Nodair calls"
        "FAIL Nodair would not start: fix the lines marked FAIL.") ;;
headset_library_gcc_names)
    cp "$gcc_headset" "$dir/KestoDevice_DLL.dll"
    arguments=(/probe)
    expected_exit=1
    expected_lines=("FAIL KestoDevice_DLL.dll was built with another compiler's binary interface (GCC):"
        "     it exports names like _ZN11KestoDeviceC1Ev; Nodair binds to the Microsoft C++ names"
        "skip probe: no usable KestoDevice_DLL.dll"
        "FAIL Nodair would not start: fix the lines marked FAIL.") ;;
utility_running)
    expected_exit=2
    expected_lines=("WARN Nodair would start, but without the headset: see the lines marked WARN.") ;;
probe)
    arguments=(/probe)
    expected_calls=yes
    expected_lines=("ok   probe: yaw 57.30, pitch 28.65, roll -28.65 degrees" "     keep-alive period 30 s"
        "ok   Nodair would start.") ;;
probe_msabi_headset)
    cp "$msabi_headset" "$dir/KestoDevice_DLL.dll"
    arguments=(/probe)
    expected_calls=yes
    expected_lines=("ok   KestoDevice_DLL.dll exports the 8 members of class KestoDevice"
        "ok   probe: yaw 57.30, pitch 28.65, roll -28.65 degrees" "     keep-alive period 30 s"
        "ok   Nodair would start.") ;;
probe_no_headset)
    # A library without the last-error export: the general hint.
    printf 'headset new null\n' > "$work/scenario"
    arguments=(/probe)
    expected_exit=2
    expected_lines=("WARN probe: the headset could not be opened"
        "     Check that it is connected and switched on, and that Halvex.exe is not running."
        "WARN Nodair would start, but without the headset: see the lines marked WARN.") ;;
usage)
    arguments=("/?")
    expected_lines=("Usage: NodairCheck [/probe]" "  /version   print the version") ;;
version)
    arguments=(/version)
    expected_lines=("NodairCheck $version") ;;
unknown_option)
    arguments=(/probe /nosuch)
    expected_exit=3
    expected_lines=("NodairCheck: unknown option /nosuch" "Usage: NodairCheck [/probe]") ;;
export_directory_outside | export_names_outside | export_name_outside | export_name_count_huge | \
    headset_library_truncated)
    # Export tables (or the section table) that lie outside the image.
    kind="${case_name#export_}"; kind="${kind#headset_library_}"
    "$python" "$here/craft_library.py" "$kind" "$app/KestoDevice_DLL.dll" "$dir/KestoDevice_DLL.dll"
    problem=("its export directory lies outside the image" "its export-name table lies outside the image"
        "an export name lies outside the image" "its section table lies outside the file")
    case "$kind" in
    directory_outside) i=0 ;; names_outside | name_count_huge) i=1 ;; name_outside) i=2 ;; *) i=3 ;;
    esac
    arguments=(/probe)
    expected_exit=1
    expected_lines=("FAIL KestoDevice_DLL.dll is not a valid library: ${problem[$i]}"
        "skip probe: no usable KestoDevice_DLL.dll" "FAIL Nodair would not start: fix the lines marked FAIL.") ;;
headset_library_64bit)
    cp "$x64_library" "$dir/KestoDevice_DLL.dll"
    expected_exit=1
    expected_lines=("FAIL KestoDevice_DLL.dll is a 64-bit library; Nodair is a 32-bit program and needs the 32-bit one"
        "FAIL Nodair would not start: fix the lines marked FAIL.") ;;
simconnect_64bit)
    cp "$x64_library" "$dir/$assembly/SimConnect.dll"
    expected_exit=1
    expected_lines=("FAIL SimConnect.dll is a 64-bit library; Nodair is a 32-bit program and needs the 32-bit one"
        "     File: $(winpath "$dir/$assembly/SimConnect.dll")"
        "FAIL Nodair would not start: fix the lines marked FAIL.") ;;
simconnect_empty)
    : > "$dir/$assembly/SimConnect.dll"
    expected_exit=1
    expected_lines=("FAIL SimConnect.dll is empty (0 bytes): a copy or download of it did not finish"
        "skip SimConnect functions: no SimConnect.dll to look at"
        "FAIL Nodair would not start: fix the lines marked FAIL.") ;;
settings_utf16)
    # The do-it-yourself library's settings, saved as "Unicode" by an editor.
    printf '\xff\xfe' > "$dir/KestoDevice_DLL.ini"
    printf 'port = COM3\r\n' | iconv -f UTF-8 -t UTF-16LE >> "$dir/KestoDevice_DLL.ini"
    expected_exit=2
    expected_lines=("WARN KestoDevice_DLL.ini is saved as UTF-16 (\"Unicode\") text; the headset library reads 8-bit text"
        "     $(winpath "$dir")\\KestoDevice_DLL.ini"
        "WARN Nodair would start, but without the headset: see the lines marked WARN.") ;;
settings_utf8)
    printf '\xef\xbb\xbfport = COM3\r\n' > "$dir/KestoDevice_DLL.ini"
    expected_lines=("ok   Nodair would start.") ;;
long_folder_*)
    arguments=(/probe)
    expected_calls=yes
    expected_lines=("NodairCheck: what Nodair needs in $(winpath "$dir")\\"
        "ok   KestoDevice_DLL.dll exports the 8 members of class KestoDevice"
        "ok   SimConnect.dll exports the 12 functions Nodair calls" "ok   Nodair would start.") ;;
system_folder)
    # Only in the prefix's system folder, where the loader looks next.
    system_library="$WINEPREFIX/drive_c/windows/system32/KestoDevice_DLL.dll"
    mv "$dir/KestoDevice_DLL.dll" "$system_library"
    arguments=(/probe)
    expected_calls=yes
    expected_lines=("ok   KestoDevice_DLL.dll is not beside Nodair.exe; Windows finds it in the system folder:"
        "     C:\\windows\\system32\\KestoDevice_DLL.dll"
        "ok   KestoDevice_DLL.dll exports the 8 members of class KestoDevice" "ok   Nodair would start.") ;;
*) echo "check_test.sh: unknown case $case_name" >&2; exit 2 ;;
esac

run_check() {
    set +e
    "$wine_run" "$dir/NodairCheck.exe" "${arguments[@]}" > "$work/output" 2> "$work/stderr" < /dev/null
    exit_code=$?
    set -e
    tr -d '\r' < "$work/output" > "$work/output.txt"
}
if [ "$case_name" = utility_running ]; then
    "$wine_run" "$utility/plain/Halvex.exe" > /dev/null 2>&1 < /dev/null &
    utility_pid=$!
    # The utility needs a moment to come up on a loaded machine.
    for _ in $(seq 1 60); do
        run_check
        grep -q '^WARN Halvex.exe is running (process [0-9]*) and may hold the headset$' "$work/output.txt" && break
        sleep 0.5
    done
    expected_lines+=("$(grep '^WARN Halvex.exe is running' "$work/output.txt" || echo 'WARN Halvex.exe is running (process N) and may hold the headset')")
else
    run_check
fi

status=0
sed 's/^/  | /' "$work/output.txt"
if [ "$exit_code" != "$expected_exit" ]; then echo "FAIL exit code $exit_code, expected $expected_exit"; status=1; fi
for line in "${expected_lines[@]}"; do
    grep -q -x -F -- "$line" "$work/output.txt" || { echo "FAIL missing line: $line"; status=1; }
done
if [ "$expected_exit" = 0 ] && grep -q -E '^(FAIL|WARN)' "$work/output.txt"; then echo "FAIL a check failed"; status=1; fi
if [ -n "$expected_calls" ]; then
    # Opened, polled, queried and released through the class's own members.
    expected="kesto operator new size=1 -> object
kesto KestoDevice object
kesto PollHeadTrackerRawData object data=record
kesto GetProperty object display=0 property=3 -> 30
kesto ~KestoDevice object
kesto operator delete object"
    if [ "$(cat "$work/calls.log")" != "$expected" ]; then
        echo "FAIL headset calls:"; sed 's/^/  /' "$work/calls.log"; status=1
    fi
fi
[ $status = 0 ] && echo "ok   $case_name"
exit $status
