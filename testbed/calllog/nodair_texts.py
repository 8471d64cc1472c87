"""Nodair's menu and message texts, read from its own headers (nodair/sim_ids.h,
nodair/messages.h), so that the checks follow the program when a text changes.

texts() -> {"MENU_RESET_CENTER": "Reset Halvex Center", "MSG_RESET_CENTER": "Reset headset center\\n", ...}
"""
import os
import re

_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
HEADERS = (os.path.join(_ROOT, "nodair", "sim_ids.h"), os.path.join(_ROOT, "nodair", "messages.h"))

# inline constexpr char NAME[] = "..."; or wchar_t NAME[] = L"..."; possibly over two lines.
_CONSTANT = re.compile(r'constexpr\s+(?:char|wchar_t)\s+(\w+)\[\]\s*=\s*L?"((?:[^"\\]|\\.)*)"\s*;', re.S)
_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}


def _unescape(text):
    return re.sub(r"\\(.)", lambda m: _ESCAPES[m.group(1)], text)


def texts(headers=HEADERS):
    found = {}
    for path in headers:
        with open(path, encoding="utf-8") as f:
            for name, value in _CONSTANT.findall(f.read()):
                found[name] = _unescape(value)
    if not found:
        raise ValueError("no text constants in " + ", ".join(headers))
    return found
