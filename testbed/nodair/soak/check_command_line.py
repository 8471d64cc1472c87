#!/usr/bin/env python3
"""Checks the call log of a command-line run: every key definition bound as
expected, in order, each followed by the input group's state; the console
allocated or not; no crash, time-out or failed start; exit code 0 last.

Usage: check_command_line.py CALL_LOG EXPECTED_KEYS CONSOLE
EXPECTED_KEYS holds one key definition a line, in call-log form (bytes above
0x7E as \\xNN, with \\ " and tab escaped); CONSOLE is 1 when the console is
to be allocated, else 0.
"""
import difflib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "calllog"))
import calllog  # noqa: E402

BIND = ('sim MapInputEventToClientEvent h group=0 input="{}" down=2 down_value=0 up=0xFFFFFFFF '
        'up_value=0 maskable=0')
GROUP_ON = "sim SetInputGroupState h group=0 state=1"
SHOWN_DIFF_LINES = 40


def expected_bindings(keys):
    lines = []
    for key in keys:
        lines += [BIND.format(key), GROUP_ON]
    return lines


def problems(entries, keys, console):
    """The failed checks as texts; empty when the run is right."""
    found = []
    bound = [e.line for e in entries
             if e.is_call("sim", "MapInputEventToClientEvent") or e.is_call("sim", "SetInputGroupState")]
    want = expected_bindings(keys)
    if bound != want:
        diff = list(difflib.unified_diff(want, bound, "expected", "call log", lineterm=""))
        found.append("key bindings differ from the option rules:\n" + "\n".join(diff[:SHOWN_DIFF_LINES]))
    consoles = sum(1 for e in entries if e.is_call("kernel32", "AllocConsole"))
    if consoles != console:
        found.append(f"AllocConsole called {consoles} times, expected {console}")
    failed = [e.line for e in entries if e.source in ("crash", "timeout", "start")]
    if failed:
        found.append("the run failed: " + "; ".join(failed))
    if not entries or entries[-1].line != "exit 0":
        found.append("no exit 0 at the end of the call log")
    return found


def main(argv):
    if len(argv) != 3 or argv[2] not in ("0", "1"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    log, keys_file, console = argv[0], argv[1], int(argv[2])
    try:
        entries = calllog.read(log)
        with open(keys_file, encoding="utf-8") as f:
            keys = f.read().split("\n")[:-1]
    except (OSError, calllog.LogError) as e:
        print(f"check_command_line: {e}")
        return 1
    found = problems(entries, keys, console)
    for text in found:
        print(text)
    if found:
        print(f"(call log: {log})")
        return 1
    print(f"{len(keys)} keys bound in order, console {'on' if console else 'off'}, exit 0")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
