#!/usr/bin/python3
"""Checks the probe's rounds of new/delete: each round's result line, and
no growth of threads, handles or heap between round 2 and the last.

Usage: check_rounds.py PROBE_OUTPUT ROUNDS EXPECTED_RESULT
Lines: "round N <result> threads=T handles=H heap=B"."""
import sys


def check(lines, rounds, want):
    results = {}
    failures = []
    for line in lines:
        if not line.startswith("round "):
            continue
        number = line.split()[1]
        result, _, resources = line[len("round ") + len(number) + 1:].partition(" threads=")
        if result != want:
            failures.append(f"FAIL round {number}: {result}, expected {want}")
        results[number] = "threads=" + resources
    if len(results) != rounds:
        return [f"FAIL {len(results)} rounds of {rounds}"]
    first, last = results.get("2"), results.get(str(rounds))
    if first != last:
        failures.append(f"FAIL resources grew: after round 2 {first}, after round {rounds} {last}")
    return failures


def main():
    path, rounds, want = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = [line.rstrip("\r\n") for line in f]
    failures = check(lines, rounds, want)
    for failure in failures:
        print(failure)
    if failures:
        return 1
    last = next(line for line in reversed(lines) if line.startswith(f"round {rounds} "))
    print(f"ok: {rounds} rounds, {want}; after round 2 and {rounds}: threads={last.partition(' threads=')[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
