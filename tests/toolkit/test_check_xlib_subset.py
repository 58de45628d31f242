"""Tests for check_xlib_subset.py, and the check itself on draw/, toolkit/
and the windows' folders (they come in TORVANE_XLIB_CHECKED_DIRS,
separated by os.pathsep)."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check_xlib_subset.py")
sys.path.insert(0, os.path.join(HERE, ".."))
from fixture import scratch_dir  # noqa: E402


def run_checker(*dirs):
    return subprocess.run([sys.executable, "-I", CHECKER, *dirs],
                          capture_output=True, text=True, check=False)


class CheckedTree(unittest.TestCase):
    def test_toolkit_and_drawing_helpers_stay_inside_the_subset(self):
        dirs = os.environ["TORVANE_XLIB_CHECKED_DIRS"].split(os.pathsep)
        result = run_checker(*dirs)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.returncode, 0)


class Checker(unittest.TestCase):
    def setUp(self):
        self.dir = scratch_dir(self, "xlib-subset-test-")

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w", encoding="utf-8") as f:
            f.write(text)

    def test_stray_calls_fail_with_file_line_and_name(self):
        self.write("widget.cpp", (
            '#include "draw/xlib.h"\n'
            "void f(Display* d, Window w, GC gc) {\n"
            "  XDrawLine(d, w, gc, 0, 0, 1, 1);\n"
            "  XDrawText16(d, w, gc, 0, 0, nullptr, 0);\n"
            "  XSetForeground(d, gc, WhitePixel(d, 0));\n"
            "  int fd = ConnectionNumber(d);\n"
            "  XftDrawString8 (nullptr, nullptr, nullptr, 0, 0, nullptr, 0);\n"
            "}\n"))
        result = run_checker(self.dir)
        self.assertEqual(result.returncode, 1)
        path = os.path.join(self.dir, "widget.cpp")
        self.assertEqual(result.stdout.splitlines(), [
            "%s:4: XDrawText16 is outside the Xlib subset" % path,
            "%s:6: ConnectionNumber is outside the Xlib subset" % path,
            "%s:7: XftDrawString8 is outside the Xlib subset" % path,
        ])

    def test_headers_are_checked_too(self):
        self.write("widget.h", "inline void g(Display* d) { XBell(d, 0); }\n")
        result = run_checker(self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertIn("widget.h:1: XBell", result.stdout)

    def test_mentions_tests_and_own_functions_pass(self):
        self.write("widget.cpp", (
            "// XBell(d, 0) would ring; we do not.\n"
            "/* XWarpPointer(d,\n   ...) */\n"
            'const char* s = "XBell(";\n'
            "char c = '(';\n"
            "int draw(int x) { return x + DefaultScreen(d); }\n"
            "XColor colour{};\n"
            "unsigned long p = static_cast<XID>(3);\n"))
        self.write("widget_test.cpp", "void t(Display* d) { XBell(d, 0); }\n")
        self.write("testutil.cpp", "void u(Display* d) { XBell(d, 0); }\n")
        self.write("loop_posix.cpp", "int f(Display* d) { return ConnectionNumber(d); }\n")
        self.write("notes.txt", "XBell(d, 0);\n")
        result = run_checker(self.dir)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.returncode, 0)

    def test_a_folder_without_sources_fails(self):
        result = run_checker(self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no sources found", result.stdout)


if __name__ == "__main__":
    unittest.main()
