#!/usr/bin/python3
"""The README's example loop is exactly examples/readme_loop.c: the code
block between <!-- readme_loop.c --> and <!-- /readme_loop.c -->, fences
dropped.
Usage: check_readme_example.py README SOURCE"""
import difflib
import sys

START, END = "<!-- readme_loop.c -->", "<!-- /readme_loop.c -->"


def readme_block(lines):
    """Lines of the marked code block without its fences, or None when unmarked."""
    if START not in lines or END not in lines[lines.index(START):]:
        return None
    block = lines[lines.index(START) + 1:lines.index(END, lines.index(START))]
    return block[1:-1]


def main(argv):
    if len(argv) != 3:
        print("usage: check_readme_example.py README SOURCE", file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        block = readme_block(f.read().splitlines())
    with open(argv[2], encoding="utf-8") as f:
        source = f.read().splitlines()
    if block is None:
        print(f"{argv[1]} has no block between {START} and {END}")
        return 1
    if block != source:
        sys.stdout.writelines(line + "\n" for line in
                              difflib.unified_diff(block, source, "README.md", argv[2], lineterm=""))
        print(f"README example differs from {argv[2]}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
