"""Runs two commands, one after the other, and compares their standard
output byte for byte; prints the first line that differs.

    same_output.py [--crlf-second] -- COMMAND A... -- COMMAND B...

--crlf-first / --crlf-second: that command writes CR LF line ends (a
Windows program under Wine), compared as LF.
"""

import subprocess
import sys


def main(argv):
    crlf = set()
    while argv and argv[0] != "--":
        crlf.add({"--crlf-first": 0, "--crlf-second": 1}[argv.pop(0)])
    if argv.count("--") != 2:
        print(__doc__)
        return 2
    cut = argv.index("--", 1)
    commands = [argv[1:cut], argv[cut + 1 :]]
    outputs = []
    for i, command in enumerate(commands):
        run = subprocess.run(command, stdout=subprocess.PIPE)
        if run.returncode != 0:
            print("FAIL %s exited with %d" % (" ".join(command), run.returncode))
            return 1
        out = run.stdout.replace(b"\r\n", b"\n") if i in crlf else run.stdout
        outputs.append(out)
    a, b = (o.split(b"\n") for o in outputs)
    if outputs[0] == outputs[1] and outputs[0]:
        print("ok   the same %d lines (%d bytes)" % (len(a) - 1, len(outputs[0])))
        return 0
    if not outputs[0]:
        print("FAIL no output")
        return 1
    for n, (x, y) in enumerate(zip(a, b), 1):
        if x != y:
            print("FAIL line %d differs:\n  %s\n  %s" % (n, x.decode(errors="replace"), y.decode(errors="replace")))
            return 1
    print("FAIL %d lines against %d" % (len(a), len(b)))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
