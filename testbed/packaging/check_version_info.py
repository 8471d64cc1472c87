#!/usr/bin/python3
"""Checks the VERSIONINFO resource of Windows binaries, as Explorer's
Properties > Details shows it: file and product version, product name,
description, original file name.

Usage: check_version_info.py VERSION FILE=PRODUCT...
"""
import os
import sys

import pefile


def strings_of(pe):
    table = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for block in info.StringTable:
                table.update({k.decode(): v.decode() for k, v in block.entries.items()})
    return table


def check(path, product, version):
    faults = []
    pe = pefile.PE(path)
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        return ["no VERSIONINFO resource"]
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = [int(n) for n in version.split(".")] + [0]
    want_ms, want_ls = (numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3]
    for name, ms, ls in (("FILEVERSION", fixed.FileVersionMS, fixed.FileVersionLS),
                         ("PRODUCTVERSION", fixed.ProductVersionMS, fixed.ProductVersionLS)):
        if (ms, ls) != (want_ms, want_ls):
            faults.append(f"{name} {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")
    want_type = 1 if path.lower().endswith(".exe") else 2
    if fixed.FileType != want_type:
        faults.append(f"FILETYPE {fixed.FileType}, expected {want_type}")
    table = strings_of(pe)
    name = os.path.basename(path)
    expected = {"FileVersion": version, "ProductVersion": version, "ProductName": product,
                "OriginalFilename": name, "InternalName": os.path.splitext(name)[0]}
    for key, want in expected.items():
        if table.get(key) != want:
            faults.append(f"{key} {table.get(key)!r}, expected {want!r}")
    if not table.get("FileDescription"):
        faults.append("no FileDescription")
    if not faults:
        print(f"ok   {name}: {product} {version}, \"{table['FileDescription']}\"")
    return faults


def main():
    version, status = sys.argv[1], 0
    for item in sys.argv[2:]:
        path, product = item.split("=", 1)
        faults = check(path, product, version)
        for fault in faults:
            print(f"FAIL {os.path.basename(path)}: {fault}")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
