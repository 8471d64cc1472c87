#!/usr/bin/python3
"""The targets docs/performance.md states (between <!-- targets: bench/orvo_ratio.cpp --> and
<!-- /targets -->, lines "mode M at most X times its floor") are exactly the ones orvo_ratio judges
(its kTargetM constants, which it prints as "target: mode M at most X.Yx its floor").
Usage: check_bench_targets.py PAGE ORVO_RATIO_SOURCE"""
import re
import sys


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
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
