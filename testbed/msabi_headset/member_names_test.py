#!/usr/bin/python3
"""The names Nodair.exe imports from KestoDevice_DLL.dll, and those the alias
.def gives GCC-built headset libraries, are the names a Microsoft C++
compiler gives the members of KestoDevice as nodair/kesto_device.h declares
them (clang's Microsoft mangling stands in for that compiler).
Usage: member_names_test.py CLANG LLVM_NM NODAIR_DIR NODAIR_EXE WORK_DIR"""
import difflib
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "pe"))
import pe_names  # noqa: E402

MEMBERS = 8  # operator new/delete, constructor, destructor, four methods
# "public = internal" lines of a .def; "==" (import name) lines are not aliases.
ALIAS = re.compile(r"^[ \t]*([^ \t;][^ \t]*)[ \t]*=[ \t]*[^=]")


def compiler_names(clang, nm, nodair, work):
    """Members of the class that the probe uses but does not define."""
    probe = os.path.join(work, "probe.obj")
    subprocess.run([clang, "--target=i686-pc-windows-msvc", "-fms-extensions", "-std=c++17", "-Wall", "-Wextra",
                    "-O0", "-DKESTODEVICE_BUILDING", "-I" + nodair, "-c",
                    os.path.join(HERE, "member_names_probe.cpp"), "-o", probe], check=True)
    listing = subprocess.run([nm, "--undefined-only", "--format=just-symbols", probe],
                             check=True, capture_output=True, text=True).stdout
    return sorted({name for name in listing.split() if "KestoDevice@@" in name})


def alias_names(def_file):
    with open(def_file, encoding="utf-8") as f:
        return sorted({m.group(1) for m in map(ALIAS.match, f) if m})


def main(argv):
    if len(argv) != 6:
        print("usage: member_names_test.py CLANG LLVM_NM NODAIR_DIR NODAIR_EXE WORK_DIR", file=sys.stderr)
        return 2
    clang, nm, nodair, exe, work = argv[1:]
    os.makedirs(work, exist_ok=True)
    compiler = compiler_names(clang, nm, nodair, work)
    if len(compiler) != MEMBERS:
        print(f"FAIL expected {MEMBERS} members:", *compiler, sep="\n")
        return 1
    print(*("  " + name for name in compiler), sep="\n")
    status = 0
    for what, names in (("Nodair.exe imports", sorted(set(pe_names.read(exe).imports_from("KestoDevice_DLL.dll")))),
                        ("KestoDevice_DLL_exports.def names",
                         alias_names(os.path.join(nodair, "KestoDevice_DLL_exports.def")))):
        if names == compiler:
            print(f"ok   {what}")
        else:
            print(f"FAIL {what} (- compiler's names, + {what})")
            sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(compiler, names, lineterm=""))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
