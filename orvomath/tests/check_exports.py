#!/usr/bin/python3
"""Checks that a built library exports exactly the nine pipeline names, and
that the .so reaches none of them through its PLT (a call through the PLT
would run another loaded copy's stage, or a program's own of that name).
Usage: check_exports.py LIBRARY so|dll
The .so's dynamic symbols come from nm (NM picks it), its calls from
objdump (OBJDUMP picks it); the DLL's export table is read from the file."""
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


def so_plt_calls(library):
    """The exported names that the library's own code calls through its PLT."""
    listing = subprocess.run([os.environ.get("OBJDUMP", "objdump"), "-d", "--no-show-raw-insn", library],
                             check=True, capture_output=True, text=True).stdout
    return sorted({name for name in EXPECTED if f"<{name}@plt>" in listing})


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
    if argv[2] == "so":
        through_plt = so_plt_calls(library)
        if through_plt:
            print(f"{library} calls its own {' '.join(through_plt)} through the PLT")
            return 1
    print(f"exports of {library}: {' '.join(got)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
