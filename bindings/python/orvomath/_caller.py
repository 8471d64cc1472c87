"""liborvocaller: the caller core behind a C interface (orvo_caller_c.h),
its structures and functions through ctypes. Every rule of how readings
become library samples (the settings table, the 125 Hz timing, the
start-up alignment, reading limits, re-centring) is the C library's; this
module only passes values and turns its statuses into exceptions."""

import collections
import ctypes
import os
import sys
from ctypes import POINTER, Structure, c_char, c_char_p, c_double, c_int, c_long, c_size_t, c_void_p

from . import _checks
from ._library import Library, LibraryError, _load, _loaded_path, default_name
from ._record import ABI_MAJOR, TrackerState

# Environment variable naming the caller library file to load.
CALLER_LIBRARY_ENV = "ORVOCALLER_LIBRARY"

OK, UNKNOWN_SETTING, BAD_VALUE, BAD_READING, BAD_TIME, NOT_FINITE, BAD_ARGUMENT, NO_MEMORY = range(8)
SMALL_BUFFER, STOPPED, NO_SAMPLE, BAD_LINE = 8, 9, 10, 11


def caller_default_name():
    return "liborvocaller.so.%d" % ABI_MAJOR


class SettingInfo(Structure):
    _fields_ = [
        ("name", c_char_p),
        ("alias", c_char_p),
        ("kind", c_char_p),
        ("choices", c_char_p),
        ("unit", c_char_p),
        ("help", c_char_p),
        ("expected", c_char * 96),
    ]


class Orientation(Structure):
    _fields_ = [
        ("roll_rad", c_double),
        ("pitch_rad", c_double),
        ("yaw_rad", c_double),
        ("heading_abs_rad", c_double),
        ("loc_acc_g", c_double * 3),
        ("gyro_bias_dps", c_double * 3),
    ]


class Sample(Structure):
    _fields_ = [("time_s", c_double), ("orientation", Orientation)]


# A sample is eleven doubles: time, roll, pitch, yaw, heading, loc_acc, bias.
SAMPLE_DOUBLES = 11
assert ctypes.sizeof(Sample) == SAMPLE_DOUBLES * ctypes.sizeof(c_double)


class Log(Structure):
    _fields_ = [
        ("rows", c_size_t),
        ("time_s", POINTER(c_double)),
        ("gyro_dps", POINTER(c_double)),
        ("acc_g", POINTER(c_double)),
        ("mag", POINTER(c_double)),
        ("rate_hz", c_double),
        ("max_gap_s", c_double),
        ("gyro_signs", c_double * 3),
        ("acc_signs", c_double * 3),
        ("mag_signs", c_double * 3),
    ]


class ReplaySummary(Structure):
    _fields_ = [
        ("rows", c_size_t),
        ("samples", c_size_t),
        ("restarts", c_size_t),
        ("acc_replaced", c_size_t),
        ("mag_replaced", c_size_t),
    ]


_D3 = POINTER(c_double)
_PROTOTYPES = {
    "orvo_caller_setting_count": (c_size_t, []),
    "orvo_caller_setting_info": (c_int, [c_size_t, POINTER(SettingInfo)]),
    "orvo_caller_settings_new": (c_void_p, []),
    "orvo_caller_settings_free": (None, [c_void_p]),
    "orvo_caller_settings_reset": (c_int, [c_void_p, c_char_p]),
    "orvo_caller_settings_set": (c_int, [c_void_p, c_char_p, c_char_p]),
    "orvo_caller_settings_set_line": (c_int, [c_void_p, c_char_p]),
    "orvo_caller_settings_set_numbers": (c_int, [c_void_p, c_char_p, _D3, c_size_t]),
    "orvo_caller_settings_allow_any_mode": (c_int, [c_void_p, c_int]),
    "orvo_caller_settings_error": (c_char_p, [c_void_p]),
    "orvo_caller_new": (c_void_p, [c_void_p]),
    "orvo_caller_free": (None, [c_void_p]),
    "orvo_caller_error": (c_char_p, [c_void_p]),
    "orvo_caller_step": (c_int, [c_void_p, _D3, _D3, _D3, c_double, POINTER(Orientation)]),
    "orvo_caller_samples": (c_long, [c_void_p]),
    "orvo_caller_log_init": (None, [POINTER(Log)]),
    "orvo_caller_log_samples": (c_int, [c_void_p, POINTER(Log), POINTER(c_size_t)]),
    "orvo_caller_replay": (c_int, [c_void_p, POINTER(Log), c_void_p, c_size_t, POINTER(ReplaySummary)]),
    "orvo_caller_read_log_text": (c_int, [c_char_p, c_size_t, c_void_p, c_size_t, POINTER(c_size_t), c_char_p, c_size_t]),
    "orvo_caller_recentre": (c_int, [c_void_p]),
    "orvo_caller_clear_centre": (None, [c_void_p]),
    "orvo_caller_record": (POINTER(TrackerState), [c_void_p]),
}

Setting = collections.namedtuple("Setting", "name alias kind choices unit help expected")
Setting.__doc__ = """One row of the caller's settings table: its name and the record's
name where it differs (either is accepted, '-' and '_' alike), its kind
(whole, number, per_axis, vector3, matrix9, choice), the words of a
choice, the unit, one line of help and what it takes."""


class CallerLibrary:
    """A loaded liborvocaller and the Orvomath library it runs on.

    path names the file; None takes $ORVOCALLER_LIBRARY, else the first
    liborvocaller.so.1 in the package's folder, the build tree of the
    source it was installed from (build/linux/caller/c_api first), the lib
    folders of its installed prefix, then the system loader's search;
    LibraryError lists where it looked. It runs on the liborvomath.so.1
    beside it if there is one, else on the one the loader resolves for it
    (see Library for `library`)."""

    def __init__(self, path=None):
        self._dll, name, self._kept = _load(
            path, CALLER_LIBRARY_ENV, caller_default_name(), "Orvomath caller", "liborvocaller1", "caller_library",
            _PROTOTYPES, "orvocaller", companion=default_name(),
        )
        for export, (restype, argtypes) in _PROTOTYPES.items():
            function = getattr(self._dll, export)
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, export[len("orvo_caller_"):], function)
        linux = sys.platform.startswith("linux")
        self.path = (_loaded_path(self._dll.orvo_caller_new) if linux else None) or name
        # dlsym through the caller's handle finds the Orvomath it depends on.
        self.math_path = _loaded_path(self._dll.All_Calc_Orvo) if linux else None
        self._math = None
        self._table = None

    def math(self, library=None):
        """The Orvomath Library this caller runs on; library (a Library or a
        path) must be that same file."""
        if self._math is None:
            self._math = Library(self.math_path)
        if library is None:
            return self._math
        lib = library if isinstance(library, Library) else Library(library)
        if not os.path.samefile(lib.path, self._math.path):
            raise LibraryError(
                "%s runs on the Orvomath library %s, not on %s: name the caller library built with it"
                % (self.path, self._math.path, lib.path)
            )
        return lib

    def table(self):
        """The settings table: name -> Setting, in the table's order."""
        if self._table is None:
            rows = {}
            info = SettingInfo()
            for i in range(self.setting_count()):
                self.setting_info(i, ctypes.byref(info))
                words = [getattr(info, f).decode() for f in ("name", "alias", "kind", "choices", "unit", "help")]
                words[3] = tuple(words[3].split("|")) if words[3] else ()
                rows[words[0]] = Setting(*words, expected=info.expected.decode())
            self._table = rows
        return self._table

    def __repr__(self):
        return "<orvomath.CallerLibrary %s>" % self.path


_default = None


def load_caller_library(path=None):
    """The caller library at path (a CallerLibrary is returned as it is);
    without a path one shared default (see CallerLibrary)."""
    global _default
    if isinstance(path, CallerLibrary):
        return path
    if path is not None:
        return CallerLibrary(path)
    if _default is None:
        _default = CallerLibrary()
    return _default


def _text(value):
    return value.decode("utf-8", "replace") if value else ""


# What the settings start from when not named: those of orvo_stream, the
# live tracker (chosen on real sensors). "exact": the library with the
# maker's settings, the rig's simulated sensor (orvo_replay --defaults exact).
DEFAULTS = "real"


def new_caller(lib, settings, defaults=DEFAULTS, any_mode=False):
    """A caller handle from settings by name (the table's names; a str is
    the value as text, a word for a choice); freed with lib.free.
    TypeError for an unknown name or a value of the wrong type, ValueError
    with the table's message for one it does not take, and with the
    library's message when it refuses to make the caller."""
    word = _checks.text("defaults", defaults)
    encoded = []
    for name, value in settings.items():
        key = _checks.text("setting name %r" % name, name)
        if isinstance(value, str):
            encoded.append((name, key, _checks.text(name, value)))
        else:
            encoded.append((name, key, _checks.numbers_of(name, value)))
    s = lib.settings_new()
    if not s:
        raise MemoryError("liborvocaller: out of memory")
    try:
        if lib.settings_reset(s, word) != OK:
            raise ValueError(_text(lib.settings_error(s)))
        lib.settings_allow_any_mode(s, 1 if any_mode else 0)
        for name, key, value in encoded:
            if isinstance(value, bytes):
                status = lib.settings_set(s, key, value)
            else:
                status = lib.settings_set_numbers(s, key, (c_double * max(1, len(value)))(*value), len(value))
            if status == UNKNOWN_SETTING:
                raise TypeError("%s; the settings are: %s" % (_text(lib.settings_error(s)), ", ".join(lib.table())))
            if status != OK:
                raise ValueError(_text(lib.settings_error(s)))
        caller = lib.new(s)
        if not caller:
            message = _text(lib.settings_error(s)) or "liborvocaller refused to make a caller"
            if message == "out of memory":
                raise MemoryError(message)
            raise ValueError(message)
        return caller
    finally:
        lib.settings_free(s)


def raise_for(lib, caller, status):
    """The exception for a failed call on a caller."""
    message = _text(lib.error(caller))
    if status == NO_MEMORY:
        raise MemoryError(message)
    if status == NO_SAMPLE:
        raise RuntimeError(message)
    raise ValueError(message)
