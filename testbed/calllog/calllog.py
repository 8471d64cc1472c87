"""The stand-ins' call log: one line per call, message or outcome.

Line forms (every word separated by one blank):
  SOURCE CALL [TARGET] [WORD | NAME=VALUE ...] [-> RESULT]
      SOURCE sim, kesto or kernel32; CALL the function or action, e.g.
      "CameraSetRelative6DOF", "deliver", "operator new"; a VALUE in double
      quotes holds the log's escapes (\\n \\r \\t \\\\ \\" \\xNN \\uNNNN).
  message "TEXT" / wmessage "TEXT"   debugger output (narrow / wide)
  exit CODE / crash CODE / timeout / start failed ERROR   the run's outcome
  standin STOPPED TEXT   a stand-in gave up (TEXT as written, unparsed)

Entries keep the line as written, so an exact comparison stays possible.
"""
import re

# Words that mark a harness failure or a stand-in's complaint, anywhere in a line.
COMPLAINTS = ("UNKNOWN", "NOT PATCHED", "BAD-HANDLE", "BAD-THIS", "STOPPED")
OUTCOMES = ("exit", "crash", "timeout", "start")
MESSAGES = ("message", "wmessage")

_ESCAPE = re.compile(r"\\(x[0-9A-Fa-f]{2}|u[0-9A-Fa-f]{4}|.)")
_SIMPLE = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}


class LogError(Exception):
    pass


def unescape(text):
    """The characters of a quoted log value (without its quotes)."""
    def one(m):
        e = m.group(1)
        if e[0] in "xu" and len(e) > 1:
            return chr(int(e[1:], 16))
        if e in _SIMPLE:
            return _SIMPLE[e]
        raise LogError(f"unknown escape \\{e}")
    return _ESCAPE.sub(one, text)


def split_words(line):
    """Blank-separated words; a double quote opens a run up to the next
    unescaped double quote, blanks included (so text="a b" is one word)."""
    if '"' not in line:
        return [w for w in line.split(" ") if w]
    words = []
    i, n = 0, len(line)
    while i < n:
        if line[i] == " ":
            i += 1
            continue
        j = i
        while j < n and line[j] != " ":
            if line[j] == '"':
                j += 1
                while j < n and line[j] != '"':
                    j += 2 if line[j] == "\\" else 1
                if j >= n:
                    raise LogError(f"unclosed quote in: {line}")
            j += 1
        words.append(line[i:j])
        i = j
    return words


def _value(text):
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        return unescape(text[1:-1])
    return text


class Entry:
    """One line of the log.

    source  first word: sim, kesto, kernel32, message, wmessage, exit, ...
    call    the call or action ("" for messages and outcomes)
    target  the handle or object word after a call that has one ("h",
            "object", "BAD-HANDLE"...), else ""
    words   the remaining positional words, quotes resolved
    fields  NAME=VALUE words, quotes resolved
    result  the word after "->", or None
    text    a message's text, resolved; a stand-in's reason for stopping
    """
    __slots__ = ("number", "line", "source", "call", "target", "words", "fields", "result", "text")

    def __init__(self, number, line):
        self.number = number
        self.line = line
        self.call = ""
        self.target = ""
        self.words = []
        self.fields = {}
        self.result = None
        self.text = None
        if line.startswith("standin "):  # free text, quotes need not pair
            parts = line.split(" ", 2)
            self.source, self.call = parts[0], parts[1]
            self.text = parts[2] if len(parts) > 2 else ""
            return
        parts = split_words(line)
        if not parts:
            raise LogError(f"line {number}: empty")
        self.source = parts[0]
        rest = parts[1:]
        if self.source in MESSAGES:
            if len(rest) != 1 or len(rest[0]) < 2 or rest[0][0] != '"' or rest[0][-1] != '"':
                raise LogError(f"line {number}: a message is one quoted text: {line}")
            self.text = unescape(rest[0][1:-1])
            return
        if self.source in OUTCOMES:
            self.words = rest
            return
        if rest:
            self.call = rest.pop(0)
            if self.call == "operator" and rest:
                self.call += " " + rest.pop(0)
        if "->" in rest:
            k = rest.index("->")
            self.result = " ".join(rest[k + 1:])
            rest = rest[:k]
        for word in rest:
            name, eq, value = word.partition("=")
            if eq and name and '"' not in name:
                self.fields[name] = _value(value)
            else:
                self.words.append(_value(word))
        if self.words and _is_target(self.words[0]):
            self.target = self.words.pop(0)

    def is_call(self, source, call):
        return self.source == source and self.call == call

    def field(self, name):
        """A field's text; LogError when it is absent."""
        try:
            return self.fields[name]
        except KeyError:
            raise LogError(f"line {self.number}: no {name}= in: {self.line}")

    def number_field(self, name):
        """A field as an int (decimal or 0x hexadecimal) or float."""
        return to_number(self.field(name), self.number)

    def complaint(self):
        """True for a stand-in's complaint or a failed run: a marker word
        anywhere in the line, or a crash, timeout or failed start."""
        return self.source in ("crash", "timeout", "start") or any(c in self.line for c in COMPLAINTS)

    def __repr__(self):
        return f"Entry({self.number}, {self.line!r})"


def _is_target(word):
    return word in ("h", "object") or word.startswith("BAD-")


def to_number(text, number=0):
    try:
        if text.lower().startswith(("0x", "-0x")):
            return int(text, 16)
        if re.fullmatch(r"[+-]?\d+", text):
            return int(text)
        return float(text)
    except ValueError:
        raise LogError(f"line {number}: '{text}' is not a number")


def parse(lines):
    """Entries of an iterable of lines (line ends removed; blank lines skipped)."""
    entries = []
    for number, line in enumerate(lines, start=1):
        line = line.rstrip("\r\n")
        if line:
            entries.append(Entry(number, line))
    return entries


def read(path):
    """Entries of a log file. Bytes that are not UTF-8 are replaced (the log
    itself is ASCII: the stand-ins escape everything else)."""
    with open(path, encoding="utf-8", errors="replace", newline="\n") as f:
        return parse(f)


def outcome(entries):
    """The last outcome entry (exit, crash, timeout, start failed), or None."""
    for e in reversed(entries):
        if e.source in OUTCOMES:
            return e
    return None
