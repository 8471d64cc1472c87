"""Finding, loading and checking the shared library."""

import ctypes
import os
import struct
import sys

from ._record import ABI_MAJOR, TrackerState

# The nine exports; All_Calc_Orvo and Locate_Calc return their argument.
EXPORTS = (
    "All_Calc_Orvo",
    "Gyro_Calc",
    "Acc_Calc",
    "Mag_Calc",
    "Mz_Calc",
    "Comp_Calc",
    "Handle_Calc",
    "Euler_Conv",
    "Locate_Calc",
)
_RETURNS_RECORD = ("All_Calc_Orvo", "Locate_Calc")

# Environment variable naming the library file to load.
LIBRARY_ENV = "ORVOMATH_LIBRARY"


class LibraryError(OSError):
    """The library cannot be found or loaded, or is not the one this package binds."""


def default_name():
    """The file name the system's loader is asked for."""
    if sys.platform == "win32":
        return "orvomath.dll"
    if sys.platform == "darwin":
        return "liborvomath.%d.dylib" % ABI_MAJOR
    return "liborvomath.so.%d" % ABI_MAJOR


def _elf_soname(path):
    """The DT_SONAME of an ELF shared object, None without one, or
    LibraryError when the file is no ELF file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF":
        raise LibraryError("%s is not an ELF shared library" % path)
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    try:
        if wide:
            shoff, = struct.unpack_from(order + "Q", data, 0x28)
            shentsize, shnum = struct.unpack_from(order + "HH", data, 0x3A)
        else:
            shoff, = struct.unpack_from(order + "I", data, 0x20)
            shentsize, shnum = struct.unpack_from(order + "HH", data, 0x2E)

        def section(i):
            at = shoff + i * shentsize
            if wide:
                _, kind, _, _, offset, size, link, _, _, entsize = struct.unpack_from(order + "IIQQQQIIQQ", data, at)
            else:
                _, kind, _, _, offset, size, link, _, _, entsize = struct.unpack_from(order + "IIIIIIIIII", data, at)
            return kind, offset, size, link, entsize

        for i in range(shnum):
            kind, offset, size, link, entsize = section(i)
            if kind != 6:  # SHT_DYNAMIC
                continue
            _, str_offset, _, _, _ = section(link)
            entry = "qQ" if wide else "iI"
            step = struct.calcsize(order + entry)
            for at in range(offset, offset + size, step):
                tag, value = struct.unpack_from(order + entry, data, at)
                if tag == 0:  # DT_NULL
                    break
                if tag == 14:  # DT_SONAME
                    end = data.index(b"\0", str_offset + value)
                    return data[str_offset + value : end].decode("utf-8", "replace")
    except (struct.error, ValueError, IndexError):
        raise LibraryError("%s is not a readable ELF shared library" % path) from None
    return None


class _DlInfo(ctypes.Structure):
    _fields_ = [
        ("dli_fname", ctypes.c_char_p),
        ("dli_fbase", ctypes.c_void_p),
        ("dli_sname", ctypes.c_char_p),
        ("dli_saddr", ctypes.c_void_p),
    ]


def _loaded_path(function):
    """The file the loader took a function from (glibc's dladdr), or None."""
    try:
        libc = ctypes.CDLL(None)
        dladdr = libc.dladdr
    except (OSError, AttributeError):
        return None
    dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(_DlInfo)]
    dladdr.restype = ctypes.c_int
    info = _DlInfo()
    if dladdr(ctypes.cast(function, ctypes.c_void_p), ctypes.byref(info)) == 0 or not info.dli_fname:
        return None
    return os.fsdecode(info.dli_fname)


def _load(path, env, wanted, what, package, argument, exports):
    """Loads a shared library: path, else $env, else the loader's search
    for wanted (the SONAME). Checks the SONAME of a named file before
    anything of it runs, and that every export is there. Returns the
    ctypes library and the name it was loaded by."""
    if path is None:
        path = os.environ.get(env) or None
    explicit = path is not None
    name = os.fspath(path) if explicit else wanted
    if explicit and not os.path.exists(name):
        raise LibraryError("no %s library at %s" % (what, name))
    if explicit and sys.platform.startswith("linux"):
        _check_soname(name, wanted, what)
    try:
        dll = ctypes.CDLL(name)
    except OSError as e:
        hint = "" if explicit else " (install %s, or name the file with %s= or $%s)" % (package, argument, env)
        raise LibraryError("cannot load %s: %s%s" % (name, e, hint)) from None
    for export in exports:
        if not hasattr(dll, export):
            raise LibraryError("%s has no export %s: not an %s library" % (name, export, what))
    return dll, name


def _check_soname(path, wanted, what):
    soname = _elf_soname(path)
    if soname != wanted:
        raise LibraryError(
            "%s is %s, this package binds %s (%s %d.x): the interface may differ"
            % (path, soname or "a library without a SONAME", wanted, what, ABI_MAJOR)
        )
    return soname


class Library:
    """A loaded Orvomath library: its exports, typed, and where it came from.

    path names the file; None takes $ORVOMATH_LIBRARY, else asks the
    system's loader for liborvomath.so.1 (orvomath.dll on Windows)."""

    def __init__(self, path=None):
        self._dll, name = _load(path, LIBRARY_ENV, default_name(), "Orvomath", "liborvomath1", "library", EXPORTS)
        for export in EXPORTS:
            function = getattr(self._dll, export)
            function.argtypes = [ctypes.POINTER(TrackerState)]
            function.restype = ctypes.POINTER(TrackerState) if export in _RETURNS_RECORD else None
            setattr(self, export, function)
        linux = sys.platform.startswith("linux")
        self.path = (_loaded_path(self._dll.All_Calc_Orvo) if linux else None) or name
        # The SONAME names the major version, which fixes the record's layout.
        self.soname = _check_soname(self.path, default_name(), "Orvomath") if linux else None

    def __repr__(self):
        return "<orvomath.Library %s>" % self.path


_default = None


def load_library(path=None):
    """The library at path; without a path one shared default (see Library)."""
    global _default
    if path is not None:
        return Library(path)
    if _default is None:
        _default = Library()
    return _default
