"""Finding, loading and checking the shared library."""

import ctypes
import os
import struct
import sys

from ._record import ABI_MAJOR, TrackerState
from ._search import search_dirs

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


def _load_file(name, wanted, what, exports, explicit, companion=None):
    """Loads one file (a path, or the SONAME for the loader's search),
    after the companion library beside it if there is one. Checks the
    SONAME of a file before anything of it runs, and that every export is
    there. Returns the ctypes library and what else was loaded for it."""
    is_path = os.sep in name or explicit
    if is_path and not os.path.exists(name):
        raise LibraryError("no %s library at %s" % (what, name))
    if is_path and sys.platform.startswith("linux"):
        _check_soname(name, wanted, what)
    kept = []
    if is_path and companion is not None:
        # The one it runs on: loaded first, it satisfies the caller's
        # dependency on its SONAME whatever the loader's paths.
        beside = os.path.join(os.path.dirname(name), companion)
        if os.path.exists(beside):
            try:
                kept.append(ctypes.CDLL(beside))
            except OSError:
                pass  # the load of the library itself says what is missing
    try:
        dll = ctypes.CDLL(name)
    except OSError as e:
        raise LibraryError("cannot load %s: %s" % (name, e)) from None
    for export in exports:
        if not hasattr(dll, export):
            raise LibraryError("%s has no export %s: not an %s library" % (name, export, what))
    return dll, kept


def _load(path, env, wanted, what, package, argument, exports, library, companion=None):
    """Loads a shared library: path, else $env, else the first of the
    places search_dirs(library) names that holds wanted (the SONAME), else
    the loader's search for it. Returns the ctypes library, the name it was
    loaded by and the libraries loaded for it."""
    if path is None:
        path = os.environ.get(env) or None
    if path is not None:
        name = os.fspath(path)
        dll, kept = _load_file(name, wanted, what, exports, True, companion)
        return dll, name, kept
    tried = []
    for folder, where in search_dirs(library):
        candidate = os.path.join(folder, wanted)
        if not os.path.exists(candidate):
            tried.append("%s (%s): not there" % (candidate, where))
            continue
        try:
            dll, kept = _load_file(candidate, wanted, what, exports, False, companion)
            return dll, candidate, kept
        except LibraryError as e:
            tried.append("%s (%s): %s" % (candidate, where, e))
    try:
        dll, kept = _load_file(wanted, wanted, what, exports, False)
        return dll, wanted, kept
    except LibraryError as e:
        tried.append("the system's loader (LD_LIBRARY_PATH, then ldconfig's folders): %s" % str(e).split(": ", 1)[-1])
    raise LibraryError(
        "cannot load %s; looked for it in:\n  %s\nset $%s to the file (or pass %s=PATH), or install %s"
        % (wanted, "\n  ".join(tried), env, argument, package)
    )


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

    path names the file; None takes $ORVOMATH_LIBRARY, else the first
    liborvomath.so.1 (orvomath.dll on Windows) in the package's folder, the
    build tree it was installed from, its installed prefix or the system
    loader's search; LibraryError lists where it looked."""

    def __init__(self, path=None):
        self._dll, name, _ = _load(path, LIBRARY_ENV, default_name(), "Orvomath", "liborvomath1", "library", EXPORTS,
                                   "orvomath")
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
