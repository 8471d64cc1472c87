#!/usr/bin/python3
"""Names in a PE image (EXE or DLL), read from the file itself: exported
names, imported DLLs and the names imported from each, subsystem, format and
manifest resources. PE32 and PE32+ images; no objdump needed.

Command line (one item a line, for scripts):
  pe_names.py exports FILE        names in the export name table
  pe_names.py dlls FILE           imported DLLs, in import-table order
  pe_names.py imports DLL FILE    names imported from DLL (any case);
                                  an import by ordinal prints as #N
  pe_names.py subsystem FILE      the subsystem number (2 = Windows GUI)
  pe_names.py format FILE         pei-i386 or pei-x86-64
  pe_names.py manifest FILE       the text of RT_MANIFEST resource 1
"""
import struct
import sys

MACHINE_FORMATS = {0x14C: "pei-i386", 0x8664: "pei-x86-64"}
PE32_MAGIC = 0x10B
PE32_PLUS_MAGIC = 0x20B
EXPORT_DIRECTORY = 0
IMPORT_DIRECTORY = 1
RESOURCE_DIRECTORY = 2
RT_MANIFEST = 24
MAX_IMPORTS = 65536  # per DLL; a longer thunk list is a damaged table
MAX_NAME = 4096  # bytes of one name


class PeError(Exception):
    """The file is not a PE image or one of its tables is damaged."""


class PeImage:
    """One PE image in memory. Properties read the tables on demand."""

    def __init__(self, data, path="image"):
        self.data = bytes(data)
        self.path = path
        if self.data[:2] != b"MZ":
            raise PeError(f"{path}: no MZ header: not a PE image")
        (pe_offset,) = self._unpack("<I", 0x3C)
        if self.data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise PeError(f"{path}: no PE signature at 0x{pe_offset:x}")
        coff = pe_offset + 4
        self.machine, section_count, _, _, _, optional_size, _ = self._unpack("<HHIIIHH", coff)
        optional = coff + 20
        (self.magic,) = self._unpack("<H", optional)
        if self.magic == PE32_MAGIC:
            directories_at, self.thunk_format, ordinal_flag = 96, "<I", 1 << 31
        elif self.magic == PE32_PLUS_MAGIC:
            directories_at, self.thunk_format, ordinal_flag = 112, "<Q", 1 << 63
        else:
            raise PeError(f"{path}: unknown optional header magic 0x{self.magic:x}")
        self.ordinal_flag = ordinal_flag
        (self.subsystem,) = self._unpack("<H", optional + 68)
        (directory_count,) = self._unpack("<I", optional + directories_at - 4)
        if optional_size < directories_at + 8 * directory_count:
            raise PeError(f"{path}: optional header too short for {directory_count} directories")
        self.directories = [self._unpack("<II", optional + directories_at + 8 * i)
                            for i in range(min(directory_count, 16))]
        sections_at = optional + optional_size
        self.sections = []  # (virtual address, virtual size, file offset, file size)
        for i in range(section_count):
            _, vsize, vaddr, raw_size, raw_at = self._unpack("<8sIIII", sections_at + 40 * i)
            self.sections.append((vaddr, vsize, raw_at, raw_size))

    @property
    def format(self):
        """objdump's name of the file format, e.g. pei-i386."""
        if self.machine not in MACHINE_FORMATS:
            return f"pei-unknown-0x{self.machine:04x}"
        return MACHINE_FORMATS[self.machine]

    @property
    def exports(self):
        """Names of the export name table, in table order (ordinal-only exports have none)."""
        directory = self._directory(EXPORT_DIRECTORY)
        if directory is None:
            return []
        at = self._offset(directory[0], 40)
        fields = self._unpack("<IIHHIIIIIII", at)
        name_count, names_rva = fields[7], fields[9]
        names_at = self._offset(names_rva, 4 * name_count)
        return [self._string(self._unpack("<I", names_at + 4 * i)[0]) for i in range(name_count)]

    @property
    def imports(self):
        """(DLL name, [imported names]) per import descriptor, in table order."""
        directory = self._directory(IMPORT_DIRECTORY)
        if directory is None:
            return []
        result = []
        at = self._offset(directory[0], 20)
        while True:
            lookup_rva, _, _, name_rva, address_rva = self._unpack("<IIIII", at)
            if lookup_rva == 0 and name_rva == 0 and address_rva == 0:
                return result
            result.append((self._string(name_rva), self._imported_names(lookup_rva or address_rva)))
            at = self._offset(directory[0] + 20 * len(result), 20)

    @property
    def dlls(self):
        """Imported DLL names, in table order."""
        return [dll for dll, _ in self.imports]

    def imports_from(self, dll):
        """Names imported from one DLL (matched in any case); [] when not imported."""
        names = []
        for name, imported in self.imports:
            if name.lower() == dll.lower():
                names.extend(imported)
        return names

    @property
    def manifests(self):
        """Bytes of each RT_MANIFEST resource, by (id, language), in table order."""
        directory = self._directory(RESOURCE_DIRECTORY)
        if directory is None:
            return []
        root = directory[0]
        found = []
        for type_id, type_entry in self._resource_entries(root, 0):
            if type_id != RT_MANIFEST or not type_entry & 0x80000000:
                continue
            for name_id, name_entry in self._resource_entries(root, type_entry & 0x7FFFFFFF):
                if not name_entry & 0x80000000:
                    continue
                for _, leaf in self._resource_entries(root, name_entry & 0x7FFFFFFF):
                    if leaf & 0x80000000:
                        raise PeError(f"{self.path}: manifest resource nested too deep")
                    data_rva, size = self._unpack("<II", self._offset(root + leaf, 16))
                    found.append((name_id, self.data[self._offset(data_rva, size):][:size]))
        return found

    def _imported_names(self, thunks_rva):
        names = []
        size = struct.calcsize(self.thunk_format)
        for i in range(MAX_IMPORTS):
            (thunk,) = self._unpack(self.thunk_format, self._offset(thunks_rva + size * i, size))
            if thunk == 0:
                return names
            if thunk & self.ordinal_flag:
                names.append(f"#{thunk & 0xFFFF}")
            else:
                names.append(self._string((thunk & 0x7FFFFFFF) + 2))  # after the hint
        raise PeError(f"{self.path}: import thunk list at RVA 0x{thunks_rva:x} does not end")

    def _resource_entries(self, root, offset):
        """(id, entry) of one resource directory; named entries give id None."""
        at = self._offset(root + offset, 16)
        named, numbered = self._unpack("<HH", at + 12)
        entries = []
        for i in range(named + numbered):
            name, entry = self._unpack("<II", self._offset(root + offset + 16 + 8 * i, 8))
            entries.append((None if name & 0x80000000 else name, entry))
        return entries

    def _directory(self, index):
        if index >= len(self.directories) or self.directories[index][0] == 0:
            return None
        return self.directories[index]

    def _offset(self, rva, size):
        """File offset of size bytes at rva; PeError when they are not all in one section."""
        for vaddr, vsize, raw_at, raw_size in self.sections:
            if vaddr <= rva < vaddr + max(vsize, raw_size):
                if rva + size > vaddr + raw_size or raw_at + raw_size > len(self.data):
                    break
                return raw_at + rva - vaddr
        raise PeError(f"{self.path}: RVA 0x{rva:x} (+{size}) is outside the file's sections")

    def _string(self, rva):
        at = self._offset(rva, 1)
        end = self.data.find(b"\0", at, at + MAX_NAME)
        if end < 0:
            raise PeError(f"{self.path}: name at RVA 0x{rva:x} does not end")
        return self.data[at:end].decode("latin-1")

    def _unpack(self, layout, at):
        size = struct.calcsize(layout)
        if at < 0 or at + size > len(self.data):
            raise PeError(f"{self.path}: truncated: {size} bytes at 0x{at:x} past the end")
        return struct.unpack_from(layout, self.data, at)


def read(path):
    """The PE image in the file at path."""
    with open(path, "rb") as f:
        return PeImage(f.read(), path)


def main(argv):
    usage = "usage: pe_names.py exports|dlls|subsystem|format|manifest FILE | imports DLL FILE"
    if len(argv) == 3 and argv[1] in ("exports", "dlls", "subsystem", "format", "manifest"):
        image = read(argv[2])
        if argv[1] == "manifest":
            resources = [data for rid, data in image.manifests if rid == 1]
            if not resources:
                raise PeError(f"{argv[2]}: no RT_MANIFEST resource 1")
            sys.stdout.write(resources[0].decode("utf-8"))
        elif argv[1] in ("exports", "dlls"):
            for name in getattr(image, argv[1]):
                print(name)
        else:
            print(getattr(image, argv[1]))
    elif len(argv) == 4 and argv[1] == "imports":
        for name in read(argv[3]).imports_from(argv[2]):
            print(name)
    else:
        print(usage, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (PeError, OSError) as error:
        print(f"pe_names.py: {error}", file=sys.stderr)
        sys.exit(1)
