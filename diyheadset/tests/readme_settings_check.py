#!/usr/bin/python3
"""The documented tables of the settings file (docs/diy-board.md) (Key | Default | Meaning) gives
each key the value the shipped example file shows, and the file shows every
key of the table that has a value of its own.
Usage: readme_settings_check.py PAGE INI"""
import re
import sys


def readme_defaults(text):
    """{key: default} from the tables whose header is | Key | Default | ...."""
    lines = text.splitlines()
    starts = [i for i, l in enumerate(lines) if re.match(r"\|\s*Key\s*\|\s*Default\s*\|", l)]
    table = {}
    for start in starts:
        for line in lines[start + 2:]:
            if not line.startswith("|"):
                break
            cells = [c.strip() for c in line.strip("|").split("|")]
            keys = re.findall(r"`([a-z_]+)`", cells[0])
            default = cells[1].strip("`")
            for k in keys:
                table[k] = default
    return table


def ini_values(text):
    values = {}
    for line in text.splitlines():
        line = re.split(r"[;#]", line, maxsplit=1)[0].strip()
        if "=" in line and not line.startswith("["):
            k, v = (p.strip() for p in line.split("=", 1))
            values[k] = v.replace(" ", "")
    return values


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    table = readme_defaults(open(argv[1], encoding="utf-8").read())
    shown = ini_values(open(argv[2], encoding="utf-8", newline="").read())
    faults = []
    for key, default in table.items():
        if default in table:  # a default that names another key (gyro_signs: `signs`)
            if key in shown:
                faults.append(f"{key}: the file shows {shown[key]}, the page says it follows {default}")
            continue
        if key not in shown:
            faults.append(f"{key}: in the page's table (default {default}) but not in the file")
        elif shown[key] != default.replace(" ", ""):
            faults.append(f"{key}: the page's table says {default}, the file shows {shown[key]}")
    for key in shown:
        if key not in table:
            faults.append(f"{key}: in the file but not in the page's table")
    for f in faults:
        print(f)
    print(f"{len(table)} keys of the page's table against {argv[2]}: {len(faults)} disagreements")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
