#!/usr/bin/python3
"""Checks the binary interface of the stand-ins and of Nodair.exe: exported
names, the program's import table, its subsystem and embedded manifest.
Usage: check_pe.py APP_DIR"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pe"))
import pe_names  # noqa: E402

SIMCONNECT_NAMES = """SimConnect_AddClientEventToNotificationGroup SimConnect_CallDispatch
SimConnect_CameraSetRelative6DOF SimConnect_Close SimConnect_MapClientEventToSimEvent
SimConnect_MapInputEventToClientEvent SimConnect_MenuAddItem SimConnect_MenuDeleteItem SimConnect_Open
SimConnect_RemoveClientEvent SimConnect_SetInputGroupState SimConnect_SetNotificationGroupPriority""".split()
# Members of class KestoDevice by the names a Microsoft C++ build exports
# (operator new/delete, constructor, destructor, the four methods).
KESTO_NAMES = """??2KestoDevice@@SAPAXI@Z ??3KestoDevice@@SAXPAX@Z ??0KestoDevice@@QAE@XZ ??1KestoDevice@@QAE@XZ
?PollHeadTrackerRawData@KestoDevice@@QAEJPAU_KestoDeviceData@@@Z
?GetProperty@KestoDevice@@QAEJW4_KestoDisplayType@@W4_KestoProperty@@PAH@Z
?KeepAlive@KestoDevice@@QAEJXZ ?ResetMouseTracking@KestoDevice@@QAEJXZ""".split()
# Only the system's DLLs besides the two libraries: the runtime is linked in.
NODAIR_DLLS = "KERNEL32.DLL MSVCRT.DLL PSAPI.DLL SHELL32.DLL KESTODEVICE_DLL.DLL SIMCONNECT.DLL".split()
WINDOWS_GUI = 2
# The manifest resource carries the dependency's identity.
DEPENDENCY = ('<assemblyIdentity type="win32" name="Microsoft.FlightSimulator.SimConnect " '
              'version="10.0.60905.0" processorArchitecture="x86" publicKeyToken="67c7c14424d61b5b"/>')


def first_assembly_identity(image):
    """The first assemblyIdentity element of manifest resource 1, or what is missing."""
    for resource_id, data in image.manifests:
        if resource_id == 1:
            found = re.search(r"<assemblyIdentity [^>]*>", data.decode("utf-8", "replace"))
            return found.group(0) if found else "no assemblyIdentity in manifest resource 1"
    return "no manifest resource 1"


def checks(app):
    """(what, got, expected) of every check; a damaged file fails its checks."""
    def image(name):
        return pe_names.read(os.path.join(app, name))

    nodair = lambda: image("Nodair.exe")  # noqa: E731
    return [
        ("SimConnect.dll exports", lambda: sorted(image("SimConnect.dll").exports), sorted(SIMCONNECT_NAMES)),
        # The headset stand-in exports these names and nothing else, like the maker's.
        ("KestoDevice_DLL.dll exports the class",
         lambda: sorted(image("KestoDevice_DLL.dll").exports), sorted(KESTO_NAMES)),
        ("Nodair.exe imports from SimConnect.dll",
         lambda: sorted(nodair().imports_from("SimConnect.dll")), sorted(SIMCONNECT_NAMES)),
        ("Nodair.exe imports from KestoDevice_DLL.dll",
         lambda: sorted(nodair().imports_from("KestoDevice_DLL.dll")), sorted(KESTO_NAMES)),
        ("Nodair.exe DLLs", lambda: sorted(dll.upper() for dll in nodair().dlls), sorted(NODAIR_DLLS)),
        ("Nodair.exe subsystem", lambda: nodair().subsystem, WINDOWS_GUI),
        ("Nodair.exe is 32-bit x86", lambda: nodair().format, "pei-i386"),
        ("embedded dependency", lambda: first_assembly_identity(nodair()), DEPENDENCY),
    ]


def shown(value):
    return " ".join(value) if isinstance(value, list) else value


def run_checks(table):
    """Runs (what, read, expected) checks, prints one line each; 0 when all hold."""
    status = 0
    for what, read, expected in table:
        try:
            got = read()
        except (pe_names.PeError, OSError) as error:
            got = f"unreadable: {error}"
        if got == expected:
            print(f"ok   {what}")
        else:
            print(f"FAIL {what}\n  got:      {shown(got)}\n  expected: {shown(expected)}")
            if isinstance(got, list):
                print(f"  missing:  {shown(sorted(set(expected) - set(got)))}\n"
                      f"  extra:    {shown(sorted(set(got) - set(expected)))}")
            status = 1
    return status


def main(argv):
    if len(argv) != 2:
        print("usage: check_pe.py APP_DIR", file=sys.stderr)
        return 2
    return run_checks(checks(argv[1]))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
