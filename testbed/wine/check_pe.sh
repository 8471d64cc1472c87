#!/usr/bin/env bash
# Checks the binary interface of the stand-ins and of Nodair.exe: exported
# names, the program's import table, its subsystem and embedded manifest.
# Usage: check_pe.sh APP_DIR
set -euo pipefail
app="$1"
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
status=0

simconnect_names="SimConnect_AddClientEventToNotificationGroup SimConnect_CallDispatch
SimConnect_CameraSetRelative6DOF SimConnect_Close SimConnect_MapClientEventToSimEvent
SimConnect_MapInputEventToClientEvent SimConnect_MenuAddItem SimConnect_MenuDeleteItem SimConnect_Open
SimConnect_RemoveClientEvent SimConnect_SetInputGroupState SimConnect_SetNotificationGroupPriority"
# Members of class KestoDevice by the names a Microsoft C++ build exports
# (operator new/delete, constructor, destructor, the four methods).
kesto_names='??2KestoDevice@@SAPAXI@Z ??3KestoDevice@@SAXPAX@Z ??0KestoDevice@@QAE@XZ ??1KestoDevice@@QAE@XZ
?PollHeadTrackerRawData@KestoDevice@@QAEJPAU_KestoDeviceData@@@Z
?GetProperty@KestoDevice@@QAEJW4_KestoDisplayType@@W4_KestoProperty@@PAH@Z
?KeepAlive@KestoDevice@@QAEJXZ ?ResetMouseTracking@KestoDevice@@QAEJXZ'

sorted() { tr ' \n' '\n\n' | grep -v '^$' | sort | tr '\n' ' '; }
exports() {
    "$objdump" -p "$1" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^[ \t]*\[/ {print $NF} t && /^$/ {t=0}'
}
# Names imported from one DLL, as listed in the import tables.
imports_from() {
    "$objdump" -p "$2" | awk -v dll="$1" '
        /DLL Name:/ {t = (tolower($3) == tolower(dll)); next}
        t && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[^ \t]+$/ {print $3}
        t && /^$/ {t = 0}'
}
expect() {  # what got expected
    if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1"; echo "  got:      $2"; echo "  expected: $3"; status=1; fi
}

expect "SimConnect.dll exports" "$(exports "$app/SimConnect.dll" | sorted)" "$(echo "$simconnect_names" | sorted)"
# The headset stand-in exports these names and nothing else, like the maker's.
expect "KestoDevice_DLL.dll exports the class" \
    "$(exports "$app/KestoDevice_DLL.dll" | sorted)" "$(echo "$kesto_names" | sorted)"
expect "Nodair.exe imports from SimConnect.dll" \
    "$(imports_from SimConnect.dll "$app/Nodair.exe" | sorted)" "$(echo "$simconnect_names" | sorted)"
expect "Nodair.exe imports from KestoDevice_DLL.dll" \
    "$(imports_from KestoDevice_DLL.dll "$app/Nodair.exe" | sorted)" "$(echo "$kesto_names" | sorted)"
# Only the system's DLLs besides the two libraries: the runtime is linked in.
expect "Nodair.exe DLLs" \
    "$("$objdump" -p "$app/Nodair.exe" | awk '/DLL Name:/ {print toupper($3)}' | sorted)" \
    "$(echo "KERNEL32.DLL MSVCRT.DLL PSAPI.DLL SHELL32.DLL KESTODEVICE_DLL.DLL SIMCONNECT.DLL" | sorted)"
expect "Nodair.exe subsystem" \
    "$("$objdump" -p "$app/Nodair.exe" | awk '$1 == "Subsystem" {print $2}')" "00000002"
expect "Nodair.exe is 32-bit x86" "$("$objdump" -f "$app/Nodair.exe" | awk '/file format/ {print $NF}')" "pei-i386"

# The manifest resource carries the dependency's identity.
manifest=$(tr -d '\000' < "$app/Nodair.exe" | grep -a -o '<assemblyIdentity [^>]*>' | head -1 || true)
expect "embedded dependency" "$manifest" \
    '<assemblyIdentity type="win32" name="Microsoft.FlightSimulator.SimConnect " version="10.0.60905.0" processorArchitecture="x86" publicKeyToken="67c7c14424d61b5b"/>'
exit $status
