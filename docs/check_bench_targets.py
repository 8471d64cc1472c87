#!/usr/bin/python3
"""The targets docs/performance.md states (between <!-- targets: bench/orvo_ratio.cpp --> and
<!-- /targets -->, lines "mode M at most X times its floor") are exactly the ones orvo_ratio judges
(its kTargetM constants, which it prints as "target: mode M at most X.Yx its floor").
Usage: check_bench_targets.py PAGE ORVO_RATIO_SOURCE"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from project_version import answer_help_and_version, refuse_argument  # noqa: E402

WHO = "check_bench_targets.py"


def main(argv):
    if answer_help_and_version(WHO, __doc__, argv[1:]):
        return 0
    for a in argv[1:]:
        if a.startswith("-"):
            return refuse_argument(WHO, f"unknown option {a}", __doc__)
    if len(argv) != 3:
        return refuse_argument(WHO, "needs PAGE and ORVO_RATIO_SOURCE", __doc__)
    page = open(argv[1], encoding="utf-8").read()
    block = re.search(r"<!-- targets: bench/orvo_ratio.cpp -->\n(.*?)<!-- /targets -->", page, re.S)
    if not block:
        print(f"{argv[1]}: no targets block")
        return 1
    stated = {m: float(x) for m, x in re.findall(r"mode (\d+) at most ([\d.]+) times its floor", block.group(1))}
    source = open(argv[2], encoding="utf-8").read()
    judged = {m: float(x) for m, x in re.findall(r"constexpr double kTarget(\d+) = ([\d.]+);", source)}
    if not judged:
        print(f"{argv[2]}: no kTarget constants")
        return 1
    if stated != judged:
        print(f"{argv[1]} states {stated}, orvo_ratio judges {judged}")
        return 1
    print(f"targets {judged}: the page and orvo_ratio agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
