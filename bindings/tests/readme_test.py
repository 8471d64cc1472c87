"""Runs a README section's commands as a reader would: in a fresh copy of
the repository (the files git knows of, no build/), its first ```sh block with bash -e from
the copy's root, then, in the same shell, the ```python block after it
(if any) with the python3 that shell finds.

    readme_test.py --section NAME --source ROOT --python PYTHON --work DIR [--require-python] README...

The section is the one headed exactly "## NAME". Each README given is
read; blocks that are the same in several are run once. The copy's shell
finds PYTHON as python3 unless its steps put another first on PATH (an
activated virtual environment); the variables naming the libraries
(ORVOCALLER_LIBRARY, ORVOMATH_LIBRARY, LD_LIBRARY_PATH, PYTHONPATH) are
cleared, so the steps must stand on their own.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys

CLEARED = ("ORVOCALLER_LIBRARY", "ORVOMATH_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH", "PYTHONHOME", "VIRTUAL_ENV")


def section_blocks(path, name):
    """[(language, text)] of the fenced blocks in the section "## name"."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks, inside, fence, found = [], False, None, False
    for line in lines:
        if fence is None and line.startswith("#"):
            heading = line.rstrip()
            if inside and (heading.startswith("## ") or heading.startswith("# ")):
                break
            if heading == "## " + name:
                inside = found = True
            continue
        if not inside:
            if line.startswith("```"):
                fence = None if fence is not None else "other"
            continue
        if fence is None and line.startswith("```"):
            fence = [line[3:].strip(), []]
        elif fence is not None and line.startswith("```"):
            if fence != "other":
                blocks.append((fence[0], "\n".join(fence[1]) + "\n"))
            fence = None
        elif fence is not None:
            fence[1].append(line)
    if not found:
        raise SystemExit("FAIL %s has no section headed '## %s'" % (path, name))
    return blocks


def steps_of(path, name, require_python):
    blocks = section_blocks(path, name)
    sh = [i for i, (lang, _) in enumerate(blocks) if lang in ("sh", "bash", "shell")]
    if not sh:
        raise SystemExit("FAIL %s, '## %s': no ```sh block" % (path, name))
    python = [text for lang, text in blocks[sh[0] + 1:] if lang == "python"]
    if require_python and not python:
        raise SystemExit("FAIL %s, '## %s': no ```python block after the ```sh block" % (path, name))
    return blocks[sh[0]][1], (python[0] if python else None)


def fresh_copy(source, tree):
    """The tree as a fresh clone has it (the test bed's copy_fresh_tree)."""
    shutil.rmtree(tree, ignore_errors=True)
    helper = os.path.join(source, "testbed", "first_run", "copy_tree.sh")
    subprocess.run(["bash", "-c", 'source "$0" && copy_fresh_tree "$1" "$2"', helper, source, tree], check=True)


def run_steps(sh, python, source, interpreter, work):
    tree = os.path.join(work, "tree")
    fresh_copy(source, tree)
    shim = os.path.join(work, "bin")
    os.makedirs(shim, exist_ok=True)
    link = os.path.join(shim, "python3")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(interpreter, link)
    script = ["cd %s" % shlex.quote(tree), sh]
    if python is not None:
        block = os.path.join(work, "block.py")
        with open(block, "w", encoding="utf-8") as f:
            f.write(python)
        script.append("python3 %s" % shlex.quote(block))
    steps = os.path.join(work, "steps.sh")
    with open(steps, "w", encoding="utf-8") as f:
        f.write("\n".join(script) + "\n")
    env = {k: v for k, v in os.environ.items() if k not in CLEARED}
    env["PATH"] = shim + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "2")  # a shared machine
    print("---- %s" % steps, flush=True)
    print(open(steps, encoding="utf-8").read(), flush=True)
    return subprocess.run(["bash", "-e", steps], env=env, cwd=tree).returncode


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--section", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--python", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--require-python", action="store_true")
    p.add_argument("readme", nargs="+")
    args = p.parse_args()
    runs = []
    for readme in args.readme:
        steps = steps_of(readme, args.section, args.require_python or args.section == "Python")
        if steps not in [s for s, _ in runs]:
            runs.append((steps, [readme]))
        else:
            next(r for s, r in runs if s == steps).append(readme)
    failed = 0
    for k, ((sh, python), readmes) in enumerate(runs):
        work = os.path.abspath(os.path.join(args.work, "run-%d" % k))
        os.makedirs(work, exist_ok=True)
        status = run_steps(sh, python, os.path.abspath(args.source), args.python, work)
        what = "'## %s' of %s" % (args.section, ", ".join(readmes))
        if status != 0:
            print("FAIL %s: the steps exited with %d" % (what, status))
            failed += 1
        else:
            print("ok   %s" % what)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
