#!/usr/bin/python3
"""Rewrites the generated blocks of the documentation with what their scripts print today, or with
--check says which blocks differ (exit 1). A block is the text between
<!-- begin: SCRIPT --> and <!-- end: SCRIPT --> in a page (in a settings file, the lines between
"; begin: SCRIPT" and "; end: SCRIPT"); SCRIPT is one of GENERATORS.
Usage: docs/update_figures.py [--check] [--build DIR] [PAGE]...
  --build DIR  the build directory the scripts use (ORVO_BUILD_DIR; default: their own, build/linux)
  PAGE         pages to look at (default: README.md, every docs/*.md, tools/*.md and sim/*.md,
               orvoahrs/README.md,
               the shipped settings file diyheadset/KestoDevice_DLL.ini)
Exit codes: 0 pages current (or rewritten), 1 a block differs or a script failed, 2 a bad argument."""
import difflib
import glob
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from project_version import answer_help_and_version, refuse_argument  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Deterministic report scripts whose standard output a page may carry: the command ({build} is the
# build directory), the targets to build first (the report scripts build their own) and whether the
# output is plain text, set in the page as a code block.
GENERATORS = {
    "scripts/truth-report.sh": (["bash", "scripts/truth-report.sh"], [], False),
    "scripts/accuracy-report.sh": (["bash", "scripts/accuracy-report.sh"], [], False),
    "testbed/truth/orvoahrs_truth_report.py": (["/usr/bin/python3", "testbed/truth/orvoahrs_truth_report.py", "--no-time",
                                        "--replay", "{build}/bin/orvo_replay"], ["orvo_replay"], True),
    # The caller settings' table: the settings file's keys, the programs' options, the file's lines.
    "settings-file-table": (["{build}/caller/orvo_settings_doc", "--file-table"], ["orvo_settings_doc"], False),
    "settings-option-table": (["{build}/caller/orvo_settings_doc", "--option-table"], ["orvo_settings_doc"], False),
    "settings-ini": (["{build}/caller/orvo_settings_doc", "--ini"], ["orvo_settings_doc"], False),
    # What orvo_setup finds in the shipped recording and the trials, up to its settings.
    "orvo_setup": (["bash", "-c", "set -o pipefail; for f in data/sensor_data.csv data/broad/[0-9]*[A-Z].csv.gz; do "
                    "echo \"== $f\"; zcat -f \"$f\" | {build}/bin/orvo_setup --no-ini - 2>&1 | sed '/^$/,$d' || exit 1; "
                    "done"], ["orvo_setup"], True),
}
BLOCK = re.compile(r"(<!-- begin: (\S+) -->\n)(.*?)(<!-- end: \2 -->)", re.S)
INI_BLOCK = re.compile(r"(; begin: (\S+)\n)(.*?)(; end: \2)", re.S)


def generate(name, build, cache):
    if name not in cache:
        command, targets, plain = GENERATORS[name]
        env = dict(os.environ)
        if build:
            env["ORVO_BUILD_DIR"] = build
        if targets:
            # As the report scripts build: the given tree as the linux preset's, or the preset itself.
            if build:
                steps = [["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                         ["cmake", "--build", build, "--target"] + targets]
            else:
                steps = [["cmake", "--preset", "linux"], ["cmake", "--build", "--preset", "linux", "--target"] + targets]
            for step in steps:
                made = subprocess.run(step, cwd=ROOT, capture_output=True, text=True)
                if made.returncode != 0:
                    sys.stderr.write(made.stdout + made.stderr)
                    raise RuntimeError(f"{name}: {' '.join(step)} exited with {made.returncode}")
        tree = build or os.path.join(ROOT, "build", "linux")
        run = subprocess.run([a.replace("{build}", tree) for a in command], cwd=ROOT, env=env,
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.stderr.write(run.stderr)
            raise RuntimeError(f"{name} exited with {run.returncode}")
        out = run.stdout if run.stdout.endswith("\n") else run.stdout + "\n"
        cache[name] = "```text\n" + out + "```\n" if plain else out
    return cache[name]


def main(argv):
    if answer_help_and_version("update_figures.py", __doc__, argv[1:]):
        return 0
    check, build, pages = False, None, []
    args = iter(argv[1:])
    for a in args:
        if a == "--check":
            check = True
        elif a == "--build":
            build = os.path.abspath(next(args, ""))
        elif a.startswith("-"):
            return refuse_argument("update_figures.py", f"unknown option {a}", __doc__)
        else:
            pages.append(a)
    if not pages:
        pages = ["README.md"] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md"))) + \
            sorted(glob.glob(os.path.join(ROOT, "tools", "*.md"))) + sorted(glob.glob(os.path.join(ROOT, "sim", "*.md"))) + [os.path.join(ROOT, "orvoahrs", "README.md"),
                                                                  os.path.join(ROOT, "diyheadset", "KestoDevice_DLL.ini")]
    cache, stale, blocks = {}, 0, 0
    for page in pages:
        path = page if os.path.isabs(page) else os.path.join(ROOT, page)
        with open(path, encoding="utf-8", newline="") as f:
            raw = f.read()
        crlf = "\r\n" in raw
        text = raw.replace("\r\n", "\n")
        block = INI_BLOCK if path.endswith(".ini") else BLOCK

        def rewrite(m):
            nonlocal stale, blocks
            name = m.group(2)
            if name not in GENERATORS:
                raise RuntimeError(f"{os.path.relpath(path, ROOT)}: no generator {name}")
            blocks += 1
            fresh = generate(name, build, cache)
            if fresh != m.group(3):
                stale += 1
                rel = os.path.relpath(path, ROOT)
                sys.stdout.writelines(difflib.unified_diff(m.group(3).splitlines(True), fresh.splitlines(True),
                                                           f"{rel} ({name} block)", f"{name} today"))
            return m.group(1) + fresh + m.group(4)

        try:
            new = block.sub(rewrite, text)
        except RuntimeError as e:
            print(e, file=sys.stderr)
            return 1
        if not check and new != text:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(new.replace("\n", "\r\n") if crlf else new)
    verb = "differ from" if check else "were rewritten from"
    print(f"{blocks} generated blocks; {stale} {verb} what their scripts print today")
    return 1 if check and stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
