#!/usr/bin/python3
"""Writes a copy of a 32-bit DLL with one table of its export directory, or
the file itself, made to lie outside the image, as a damaged or hostile
file would; the rest stays as it was.
Usage: craft_library.py KIND IN OUT
  directory_outside  the export directory's address points past the image
  names_outside      the export-name table's address points past the image
  name_outside       the first export name's address points past the image
  name_count_huge    the export-name table counts 2**30 + 1 names (4 bytes
                     each: 2**32 + 4 bytes, 4 in 32-bit arithmetic)
  truncated          the file ends inside the section table"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pe"))
import pe_names  # noqa: E402

OUTSIDE = 0x7FFF0000  # far past any image of the test libraries


def craft(kind, data):
    image = pe_names.PeImage(data)
    data = bytearray(data)
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    optional = pe_offset + 24
    (size_of_image,) = struct.unpack_from("<I", data, optional + 56)
    assert OUTSIDE > size_of_image
    if kind == "truncated":
        (optional_size,) = struct.unpack_from("<H", data, pe_offset + 20)
        return data[:optional + optional_size + 20]
    export_rva = image.directories[0][0]
    directory = image._offset(export_rva, 40)
    if kind == "directory_outside":
        struct.pack_into("<I", data, optional + 96, OUTSIDE)
    elif kind == "names_outside":
        struct.pack_into("<I", data, directory + 32, OUTSIDE)
    elif kind == "name_count_huge":
        struct.pack_into("<I", data, directory + 24, (1 << 30) + 1)
    elif kind == "name_outside":
        (names_rva,) = struct.unpack_from("<I", data, directory + 32)
        struct.pack_into("<I", data, image._offset(names_rva, 4), OUTSIDE)
    else:
        raise SystemExit(f"craft_library.py: unknown kind {kind}")
    return data


def main(argv):
    if len(argv) != 4:
        print("usage: craft_library.py KIND IN OUT", file=sys.stderr)
        return 2
    with open(argv[2], "rb") as f:
        data = f.read()
    with open(argv[3], "wb") as f:
        f.write(craft(argv[1], data))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
