#!/usr/bin/python3
"""The project's licence: LICENSE at the root is the MIT licence; the Debian
copyright file states it (Files: *, License: Expat with the same text); every
further file given is LICENSE itself (line ends aside); each recording in
data/ keeps its own licence beside it.
Usage: licence_check.py SOURCE_DIR [COPY_OF_LICENSE]..."""
import os
import sys

MIT_START = "Permission is hereby granted, free of charge, to any person obtaining a copy"
MIT_CLAUSES = ("The above copyright notice and this permission notice shall be included in all",
               'THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR')
# Recording -> its licence beside it.
RECORDINGS = {"data/sensor_data.csv": "data/LICENSE-sensor_data.txt",
              "data/broad": "data/broad/LICENSE-CC-BY-4.0.txt"}


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


def copyright_licence(text):
    """The text of the stand-alone License: Expat paragraph, unfolded."""
    paragraphs = text.split("\n\n")
    for p in paragraphs:
        lines = p.splitlines()
        if lines and lines[0].strip() == "License: Expat" and len(lines) > 1:
            return "\n".join("" if l == " ." else l[1:] for l in lines[1:])
    return None


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    src = argv[1]
    faults = []
    licence = read(os.path.join(src, "LICENSE"))
    lines = licence.splitlines()
    if not lines or lines[0] != "MIT License" or not any(l.startswith("Copyright (c) ") for l in lines[:4]) \
            or MIT_START not in lines or not all(c in lines for c in MIT_CLAUSES):
        faults.append("LICENSE is not the MIT licence with a copyright line")
    body = "\n".join(lines[lines.index(MIT_START):]) if MIT_START in lines else ""

    copyright_file = read(os.path.join(src, "packaging/debian/copyright"))
    if "Files: *" not in copyright_file.splitlines() or "License: Expat" not in copyright_file.splitlines():
        faults.append("packaging/debian/copyright does not put every file under License: Expat")
    stated = copyright_licence(copyright_file)
    if stated is None or stated.strip("\n") != body.strip("\n"):
        faults.append("packaging/debian/copyright does not hold the text of LICENSE")

    for copy in argv[2:]:
        if read(copy).replace("\r\n", "\n") != licence:
            faults.append(f"{copy} is not LICENSE")

    for recording, own in RECORDINGS.items():
        if os.path.exists(os.path.join(src, recording)) and not os.path.isfile(os.path.join(src, own)):
            faults.append(f"{recording} has no licence beside it ({own})")

    for f in faults:
        print("FAIL", f)
    if not faults:
        print(f"ok   MIT licence in LICENSE, the Debian copyright file and {len(argv) - 2} copies; "
              f"the recordings keep their own")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
