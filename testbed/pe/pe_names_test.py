#!/usr/bin/python3
"""Tests of pe_names.py on the binaries the build makes and on fixture DLLs.
The build's binaries are compared with objdump's reading of them, the
fixtures with the names their .def files give them.
Usage: pe_names_test.py --objdump OBJDUMP --manifest NODAIR_MANIFEST
         --nodair NODAIR_EXE --fixture-x86 DLL --fixture-x64 DLL BINARY..."""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_names  # noqa: E402

ARGS = None


def objdump_reading(objdump, path):
    """Exports, imports per DLL, subsystem and format as objdump prints them:
    the independent reading the reader is held to."""
    text = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    exports, imports, table, dll = [], [], None, None
    subsystem = None
    for line in text.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            table = "exports"
        elif line.strip().startswith("DLL Name:"):
            dll = (line.split(":", 1)[1].strip(), [])
            imports.append(dll)
            table = "imports"
        elif not line.strip():
            table = None
        elif table == "exports" and line.lstrip().startswith("["):
            exports.append(line.split()[-1])
        elif table == "imports":
            entry = re.match(r"^\t[0-9a-f]+\t\s*([0-9]+)\s+(\S+)", line)
            if entry:
                dll[1].append(f"#{entry.group(1)}" if entry.group(2) == "<none>" else entry.group(2))
        elif line.startswith("Subsystem"):
            subsystem = int(line.split()[1], 16)
    header = subprocess.run([objdump, "-f", path], check=True, capture_output=True, text=True).stdout
    form = re.search(r"file format (\S+)", header).group(1)
    return {"exports": exports, "imports": imports, "subsystem": subsystem, "format": form}


def every_property(image):
    """Reads every table; a damaged one may only raise PeError."""
    return (image.exports, image.imports, image.dlls, image.subsystem, image.format, image.manifests)


class BuildBinaries(unittest.TestCase):
    def test_names_agree_with_objdump(self):
        for path in ARGS.binaries:
            with self.subTest(binary=os.path.basename(path)):
                expected = objdump_reading(ARGS.objdump, path)
                image = pe_names.read(path)
                self.assertEqual(image.exports, expected["exports"])
                self.assertEqual(image.imports, expected["imports"])
                self.assertEqual(image.subsystem, expected["subsystem"])
                self.assertEqual(image.format, expected["format"])
                self.assertTrue(expected["exports"] or expected["imports"], "objdump listed nothing")

    def test_imports_from_matches_any_case(self):
        image = pe_names.read(ARGS.nodair)
        simconnect = [names for dll, names in image.imports if dll.lower() == "simconnect.dll"][0]
        self.assertEqual(image.imports_from("SIMCONNECT.DLL"), simconnect)
        self.assertEqual(image.imports_from("simconnect.dll"), simconnect)
        self.assertEqual(image.imports_from("Absent.dll"), [])

    def test_manifest_is_the_program_manifest(self):
        with open(ARGS.manifest, "rb") as f:
            expected = f.read()
        self.assertEqual(pe_names.read(ARGS.nodair).manifests, [(1, expected)])


class Fixtures(unittest.TestCase):
    def test_tables_of_each_format(self):
        for path, form in ((ARGS.fixture_x86, "pei-i386"), (ARGS.fixture_x64, "pei-x86-64")):
            with self.subTest(format=form):
                image = pe_names.read(path)
                # Hidden is exported by ordinal only: no name.
                self.assertEqual(sorted(image.exports), ["Alias", "Named"])
                self.assertEqual(image.dlls, ["FixtureDep.DLL"])
                self.assertEqual(image.imports_from("fixturedep.dll"), ["DepByName", "#300"])
                self.assertEqual(image.format, form)
                self.assertEqual(image.manifests, [])

    def test_command_line(self):
        tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pe_names.py")
        run = lambda *args: subprocess.run([sys.executable, tool, *args], capture_output=True, text=True)  # noqa: E731
        self.assertEqual(run("exports", ARGS.fixture_x86).stdout.split(), ["Alias", "Named"])
        self.assertEqual(run("imports", "FIXTUREDEP.DLL", ARGS.fixture_x86).stdout.split(), ["DepByName", "#300"])
        self.assertEqual(run("dlls", ARGS.fixture_x86).stdout, "FixtureDep.DLL\n")
        self.assertEqual(run("format", ARGS.fixture_x64).stdout, "pei-x86-64\n")
        no_manifest = run("manifest", ARGS.fixture_x86)
        self.assertEqual((no_manifest.returncode, no_manifest.stdout), (1, ""))
        self.assertIn("no RT_MANIFEST resource 1", no_manifest.stderr)
        self.assertEqual(run("exports").returncode, 2)


class DamagedFiles(unittest.TestCase):
    def read_bytes(self, data):
        with tempfile.NamedTemporaryFile(suffix=".dll") as f:
            f.write(data)
            f.flush()
            return every_property(pe_names.read(f.name))

    def test_not_a_pe_image(self):
        for name, data in (("empty", b""), ("text", b"just some text\n"), ("MZ only", b"MZ" + b"\0" * 62),
                           ("no PE signature", b"MZ" + b"\0" * 58 + b"\x40\0\0\0" + b"NE\0\0" + b"\0" * 64)):
            with self.subTest(name), self.assertRaises(pe_names.PeError):
                self.read_bytes(data)

    def test_export_table_outside_the_sections(self):
        data = bytearray(open(ARGS.fixture_x86, "rb").read())
        image = pe_names.PeImage(data)
        optional = int.from_bytes(data[0x3C:0x40], "little") + 24
        data[optional + 96:optional + 100] = (0x7FFF0000).to_bytes(4, "little")
        with self.assertRaisesRegex(pe_names.PeError, "RVA 0x7fff0000"):
            pe_names.PeImage(data).exports
        self.assertEqual(sorted(image.exports), ["Alias", "Named"])

    def test_export_table_past_its_section_data(self):
        data = bytearray(open(ARGS.fixture_x86, "rb").read())
        vaddr, _, _, raw_size = pe_names.PeImage(data).sections[0]
        rva = vaddr + raw_size - 8  # 40 bytes from here run past the section's data
        optional = int.from_bytes(data[0x3C:0x40], "little") + 24
        data[optional + 96:optional + 100] = rva.to_bytes(4, "little")
        with self.assertRaisesRegex(pe_names.PeError, rf"RVA 0x{rva:x} \(\+40\) is outside"):
            pe_names.PeImage(data).exports

    def test_truncated_copies_fail_only_with_pe_error(self):
        data = open(ARGS.nodair, "rb").read()
        for length in list(range(0, 1024, 4)) + list(range(1024, len(data), 997)):
            with self.subTest(length=length):
                try:
                    self.read_bytes(data[:length])
                except pe_names.PeError:
                    pass

    def test_damaged_bytes_fail_only_with_pe_error(self):
        data = open(ARGS.fixture_x86, "rb").read()
        rng = random.Random(13)
        for case in range(400):
            damaged = bytearray(data)
            for _ in range(rng.randint(1, 8)):
                damaged[rng.randrange(0x3C, len(damaged))] = rng.randrange(256)
            with self.subTest(case=case):
                try:
                    every_property(pe_names.PeImage(damaged))
                except pe_names.PeError:
                    pass


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--objdump", "--manifest", "--nodair", "--fixture-x86", "--fixture-x64"):
        parser.add_argument(option, required=True)
    parser.add_argument("binaries", nargs="+")
    ARGS = parser.parse_args()
    unittest.main(argv=sys.argv[:1], verbosity=2)
