#!/usr/bin/python3
"""The page's example loop is exactly examples/readme_loop.c: the code
block between <!-- readme_loop.c --> and <!-- /readme_loop.c -->, fences
dropped. Given the built example, what it prints is exactly the block
between <!-- readme_loop.out --> and <!-- /readme_loop.out -->.
Usage: check_readme_example.py PAGE SOURCE [PROGRAM]  (the page: docs/c-library.md)"""
import difflib
import os
import subprocess
import sys

PAGE = "the page"
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from project_version import answer_help_and_version, refuse_argument  # noqa: E402


def readme_block(lines, name):
    """Lines of the code block marked with name, without its fences, or None when unmarked."""
    start, end = f"<!-- {name} -->", f"<!-- /{name} -->"
    if start not in lines or end not in lines[lines.index(start):]:
        return None
    block = lines[lines.index(start) + 1:lines.index(end, lines.index(start))]
    return block[1:-1]


def compare(block, actual, what, name):
    if block is None:
        print(f"{PAGE} has no block between <!-- {name} --> and <!-- /{name} -->")
        return False
    if block != actual:
        sys.stdout.writelines(line + "\n" for line in
                              difflib.unified_diff(block, actual, PAGE, what, lineterm=""))
        print(f"{PAGE}: {name} block differs from {what}")
        return False
    return True


def main(argv):
    if answer_help_and_version("check_readme_example.py", __doc__, argv[1:]):
        return 0
    for a in argv[1:]:
        if a.startswith("-"):
            return refuse_argument("check_readme_example.py", f"unknown option {a}", __doc__)
    if len(argv) not in (3, 4):
        return refuse_argument("check_readme_example.py", "needs PAGE and SOURCE, and optionally PROGRAM", __doc__)
    global PAGE
    PAGE = argv[1]
    with open(argv[1], encoding="utf-8") as f:
        readme = f.read().splitlines()
    with open(argv[2], encoding="utf-8") as f:
        source = f.read().splitlines()
    ok = compare(readme_block(readme, "readme_loop.c"), source, argv[2], "readme_loop.c")
    if len(argv) == 4:
        run = subprocess.run([argv[3]], capture_output=True, text=True)
        if run.returncode != 0:
            print(f"{argv[3]} exited with {run.returncode}")
            ok = False
        ok = compare(readme_block(readme, "readme_loop.out"), run.stdout.splitlines(),
                     f"the output of {argv[3]}", "readme_loop.out") and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
