#!/usr/bin/python3
"""Binary interface of the do-it-yourself KestoDevice_DLL.dll: the class's
eight members under their Microsoft names and, besides them, only the plain
C function that gives the last error's text; sin, cos and
atan2 from msvcrt.dll (not MinGW's x87 versions), no runtime DLL besides the
system's, 32-bit x86.
Usage: check_dll.py DLL"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "pe"))
sys.path.insert(0, os.path.join(here, "..", "wine"))
import check_pe  # noqa: E402
import pe_names  # noqa: E402

MATH = ["atan2", "cos", "sin"]
# Looked up by NodairCheck /probe; the maker's library has none.
LAST_ERROR_EXPORT = "KestoDevice_LastErrorText"


def checks(path):
    image = lambda: pe_names.read(path)  # noqa: E731
    return [
        ("exports the Microsoft names and the last error's text", lambda: sorted(image().exports),
         sorted(check_pe.KESTO_NAMES + [LAST_ERROR_EXPORT])),
        ("sin, cos and atan2 from msvcrt.dll",
         lambda: sorted(n for n in set(image().imports_from("msvcrt.dll")) if n in MATH), MATH),
        ("DLLs", lambda: sorted(set(d.upper() for d in image().dlls)), ["KERNEL32.DLL", "MSVCRT.DLL"]),
        ("32-bit x86", lambda: image().format, "pei-i386"),
    ]


def main(argv):
    if len(argv) != 2:
        print("usage: check_dll.py DLL", file=sys.stderr)
        return 2
    return check_pe.run_checks(checks(argv[1]))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
