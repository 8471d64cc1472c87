#!/usr/bin/python3
"""Every section of the README and the documentation pages builds what its commands use: a command that names
a file under build/PRESET/ comes after, in the same section, a command that
builds that preset (cmake --build --preset PRESET, or a script that does),
in a command block or named in the text before it.
Usage: readme_build_order_check.py PAGE..."""
import re
import sys

# What builds which preset.
BUILDERS = [
    (re.compile(r"cmake --build --preset ([a-z-]+)"), None),
    (re.compile(r"scripts/test\.sh"), ("linux", "linux-asan", "mingw")),
    (re.compile(r"scripts/run\.sh"), ("mingw",)),
]
USE = re.compile(r"(?<![\w/.-])build/(linux|linux-asan|mingw)/")


def sections(lines):
    """(heading, [(line number, text, in a command block)]) per ## or ### heading."""
    current, body, fence = "(top)", [], False
    for number, line in enumerate(lines, 1):
        if not fence and re.match(r"#{2,3} ", line):
            yield current, body
            current, body = line.strip("# "), []
            continue
        if line.startswith("```"):
            fence = not fence
            continue
        block = fence or line.startswith("    ")
        body.append((number, line, block))
    yield current, body


def built_by(text):
    presets = set()
    for pattern, fixed in BUILDERS:
        for m in pattern.finditer(text):
            presets.update(fixed if fixed else (m.group(1),))
    return presets


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = 0
    for page in argv[1:]:
        faults += page_faults(page)
    print(f"{len(argv) - 1} pages: {faults} commands use a build before their section builds it")
    return 1 if faults else 0


def page_faults(page):
    lines = open(page, encoding="utf-8").read().splitlines()
    faults = 0
    for heading, body in sections(lines):
        built = set()
        for number, text, block in body:
            if block:
                for preset in USE.findall(text):
                    # A build command on the same line (cmake ... && build/...) counts.
                    if preset not in built and preset not in built_by(text):
                        print(f"{page}:{number}: section '{heading}' uses build/{preset}/ before any command "
                              f"that builds it: {text.strip()}")
                        faults += 1
                        built.add(preset)  # one report per preset and section
            built |= built_by(text)
    return faults


if __name__ == "__main__":
    sys.exit(main(sys.argv))
