#!/usr/bin/env python3
"""The call-log parser on the line forms the stand-ins and the debugger runner write."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calllog  # noqa: E402
import nodair_texts  # noqa: E402


class LineForms(unittest.TestCase):
    def test_table_of_line_forms(self):
        # line, source, call, target, words, fields, result
        cases = [
            ('sim Open name="Nodair" hwnd=0 user_event=0 event_handle=0 config=0 -> E_FAIL',
             "sim", "Open", "", [], {"name": "Nodair", "hwnd": "0", "user_event": "0", "event_handle": "0",
                                     "config": "0"}, "E_FAIL"),
            ("kesto operator new size=1 -> null", "kesto", "operator new", "", [], {"size": "1"}, "null"),
            ("kesto GetProperty object display=0 property=3 -> 30", "kesto", "GetProperty", "object", [],
             {"display": "0", "property": "3"}, "30"),
            ("kesto KeepAlive BAD-THIS", "kesto", "KeepAlive", "BAD-THIS", [], {}, None),
            ("sim CallDispatch h #17 context=0", "sim", "CallDispatch", "h", ["#17"], {"context": "0"}, None),
            ("sim deliver event group=1 id=2 data=1", "sim", "deliver", "", ["event"],
             {"group": "1", "id": "2", "data": "1"}, None),
            ("sim deliver exception 1", "sim", "deliver", "", ["exception", "1"], {}, None),
            ("kernel32 Sleep 20", "kernel32", "Sleep", "", ["20"], {}, None),
            ('sim MenuAddItem h text="Halvex Connection Failed (Shutdown Halvex Software Utility!), Click To Try '
             'Again " event=0 data=0', "sim", "MenuAddItem", "h", [],
             {"text": "Halvex Connection Failed (Shutdown Halvex Software Utility!), Click To Try Again ",
              "event": "0", "data": "0"}, None),
            ('sim MapInputEventToClientEvent h group=0 input="a\\"b c\\\\ \\xE9\\t" down=2 up=0xFFFFFFFF', "sim",
             "MapInputEventToClientEvent", "h", [], {"group": "0", "input": 'a"b c\\ \u00e9\t', "down": "2",
                                                     "up": "0xFFFFFFFF"}, None),
            ("sim CameraSetRelative6DOF h delta=0,0,0 pitch=28.64788818359375 bank=-0 heading=-57.2957763671875",
             "sim", "CameraSetRelative6DOF", "h", [], {"delta": "0,0,0", "pitch": "28.64788818359375",
                                                       "bank": "-0", "heading": "-57.2957763671875"}, None),
            ("exit 3221225781", "exit", "", "", ["3221225781"], {}, None),
            ("start failed 2", "start", "", "", ["failed", "2"], {}, None),
            ("timeout", "timeout", "", "", [], {}, None),
        ]
        for line, source, call, target, words, fields, result in cases:
            with self.subTest(line=line):
                e = calllog.Entry(7, line)
                self.assertEqual((e.source, e.call, e.target, e.words, e.fields, e.result),
                                 (source, call, target, words, fields, result))
                self.assertEqual(e.line, line)
                self.assertEqual(e.number, 7)

    def test_messages_narrow_and_wide(self):
        e = calllog.Entry(1, 'message "Reset headset center\\n"')
        self.assertEqual((e.source, e.text), ("message", "Reset headset center\n"))
        e = calllog.Entry(2, 'wmessage "caf\\xE9 \\u20AC \\"q\\" \\\\"')
        self.assertEqual((e.source, e.text), ("wmessage", 'caf\u00e9 \u20ac "q" \\'))

    def test_a_stand_in_that_stopped(self):
        e = calllog.Entry(3, 'standin STOPPED line 2: unknown first word "simm')
        self.assertEqual((e.source, e.call, e.text), ("standin", "STOPPED", 'line 2: unknown first word "simm'))

    def test_numbers(self):
        e = calllog.Entry(1, "sim MapInputEventToClientEvent h group=0 up=0xFFFFFFFF pitch=-1.5 id=-3")
        self.assertEqual(e.number_field("up"), 0xFFFFFFFF)
        self.assertEqual(e.number_field("pitch"), -1.5)
        self.assertEqual(e.number_field("id"), -3)
        with self.assertRaisesRegex(calllog.LogError, "no data="):
            e.field("data")
        with self.assertRaisesRegex(calllog.LogError, "line 4: 'x1' is not a number"):
            calllog.to_number("x1", 4)

    def test_malformed_lines_are_errors(self):
        for line in ('sim MenuAddItem h text="open end', 'message "a" "b"', "message unquoted",
                     'message "bad \\q escape"'):
            with self.subTest(line=line):
                with self.assertRaises(calllog.LogError):
                    calllog.Entry(1, line)


class Complaints(unittest.TestCase):
    def test_marks_of_a_failed_run_or_a_complaining_stand_in(self):
        bad = ["sim UNKNOWN ACTION wobble", "sim CLOCK NOT PATCHED", "sim CallDispatch BAD-HANDLE #1 context=0",
               "kesto KeepAlive BAD-THIS", "crash 0xC0000005", "timeout", "start failed 2",
               "kesto chain UNKNOWN MOTION \"x\"", 'standin STOPPED line 2: a quote "is not closed']
        good = ["sim CallDispatch h #1 context=0", "exit 0", 'message "Exception error\\n"',
                "sim start_utility running"]
        for line in bad:
            self.assertTrue(calllog.Entry(1, line).complaint(), line)
        for line in good:
            self.assertFalse(calllog.Entry(1, line).complaint(), line)


class Files(unittest.TestCase):
    def test_read_numbers_lines_skips_blank_ones_and_finds_the_outcome(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "calls.log")
            with open(path, "wb") as f:
                f.write(b"kernel32 AllocConsole\r\n\nsim Close h\nexit 0\n")
            entries = calllog.read(path)
        self.assertEqual([(e.number, e.line) for e in entries],
                         [(1, "kernel32 AllocConsole"), (3, "sim Close h"), (4, "exit 0")])
        self.assertEqual(calllog.outcome(entries).line, "exit 0")
        self.assertIsNone(calllog.outcome(entries[:2]))


class NodairTexts(unittest.TestCase):
    def test_constants_over_two_lines_narrow_and_wide_with_escapes(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "ids.h")
            with open(path, "w") as f:
                f.write('inline constexpr char MENU_A[] = "Say \\"hi\\" ";\n'
                        'inline constexpr wchar_t MSG_B[] =\n    L"Two\\tlines.\\n";\n'
                        'const DWORD NOT_A_TEXT = 0;\n')
            self.assertEqual(nodair_texts.texts((path,)), {"MENU_A": 'Say "hi" ', "MSG_B": "Two\tlines.\n"})
            with open(path, "w") as f:
                f.write("enum E { A = 0 };\n")
            with self.assertRaises(ValueError):
                nodair_texts.texts((path,))

    def test_the_programs_headers_give_every_menu_text_the_checks_use(self):
        texts = nodair_texts.texts()
        for name in ("MENU_RETRY", "MENU_RETRY_UTILITY_RUNNING", "MENU_RESET_CENTER", "MENU_DISABLE_CAMERA",
                     "MENU_ENABLE_CAMERA", "MSG_RESET_CENTER"):
            self.assertTrue(texts.get(name), name)


if __name__ == "__main__":
    unittest.main()
