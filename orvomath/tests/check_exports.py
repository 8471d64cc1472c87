#!/usr/bin/python3
"""Checks that a built library exports exactly the nine pipeline names.
Usage: check_exports.py LIBRARY so|dll
The .so's dynamic symbols come from nm (NM picks it); the DLL's export
table is read from the file."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testbed", "pe"))
import pe_names  # noqa: E402

EXPECTED = "Acc_Calc All_Calc_Orvo Comp_Calc Euler_Conv Gyro_Calc Handle_Calc Locate_Calc Mag_Calc Mz_Calc".split()


def so_exports(library):
    """Defined global and weak functions of the dynamic symbol table (nm types T, W)."""
    listing = subprocess.run([os.environ.get("NM", "nm"), "-D", "--defined-only", "--format=posix", library],
                             check=True, capture_output=True, text=True).stdout
    return [fields[0] for fields in map(str.split, listing.splitlines())
            if len(fields) >= 2 and fields[1] in ("T", "W")]


def main(argv):
    if len(argv) != 3 or argv[2] not in ("so", "dll"):
        print("usage: check_exports.py LIBRARY so|dll", file=sys.stderr)
        return 2
    library = argv[1]
    try:
        got = sorted(so_exports(library) if argv[2] == "so" else pe_names.read(library).exports)
    except (pe_names.PeError, OSError, subprocess.CalledProcessError) as error:
        print(f"exports of {library}: unreadable: {error}")
        return 1
    if got != EXPECTED:
        print(f"exports of {library}:\n  got:      {' '.join(got)}\n  expected: {' '.join(EXPECTED)}")
        return 1
    print(f"exports of {library}: {' '.join(got)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
