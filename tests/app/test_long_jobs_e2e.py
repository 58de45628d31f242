"""torvane stays live while a long job runs. A pattern that backtracks
through every line of a file keeps a scan busy for seconds; meanwhile the
files found so far show in the preview, a typed key shows in Find at once,
Cancel ends the work, and a close request ends the program. An accept of a
few thousand files takes seconds too; meanwhile a key typed into Replace
shows at once, and Cancel stops it between files."""

import ctypes
import ctypes.util
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import (Program, SETTLE, clip_out,  # noqa: E402
                           fixture_tree, xdotool)
import fixture  # noqa: E402  (on the path window_driver set)

# Each line of the slow file makes the matcher backtrack until its step
# limit (tens of milliseconds a line), without a match.
SLOW_LINE = " ".join("word%d" % i for i in range(200)) + " (x) =\n"
PATTERN = r"(\w+\s?)+=|hello"
# Rectangles of the window at 1280x800 in tab 1, and in tab 2 (the
# layout's).
FIND = (96, 238, 1152, 30)
PREVIEW_POINT = (400, 500)
REPLACE_2 = (722, 238, 526, 30)
ACCEPT_2 = (1069, 289)
CANCEL = (1200, 27)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int)]


class Pixels:
    """Reads a window's pixels straight from the X server, in about a
    millisecond (a screenshot program takes tens)."""

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def region(self, window, x, y, w, h):
        img = self.x.XGetImage(self.display, window, x, y, w, h,
                               0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        data = ctypes.string_at(img.contents.data,
                                img.contents.bytes_per_line * h)
        self.x.XFree(img.contents.data)
        self.x.XFree(img)
        return data


def threads(pid):
    return len(os.listdir("/proc/%d/task" % pid))


class LongScan(unittest.TestCase):
    def setUp(self):
        self.tmp, self.root = fixture_tree(self, {
            "a.txt": "hello = 1\n",
            "z.txt": SLOW_LINE * 150,
        })
        self.p = Program([self.root, "--find", PATTERN, "--pos", "0,0",
                          "--size", "1280x800"], self.tmp)
        self.addCleanup(self.p.stop)
        xdotool("windowfocus", "--sync", self.p.window)
        self.pixels = Pixels()
        self.addCleanup(self.pixels.close)

    def find_field(self):
        return self.pixels.region(self.p.window, *FIND)

    def preview_text(self):
        self.p.click(*PREVIEW_POINT)
        xdotool("key", "--window", self.p.window, "ctrl+a", "ctrl+c")
        time.sleep(SETTLE)
        return clip_out()

    def test_results_stream_and_a_key_shows_while_the_scan_runs(self):
        # The scan of z.txt takes seconds; a.txt is shown before it ends.
        self.assertIn("a.txt", self.preview_text())
        self.assertGreater(threads(self.p.proc.pid), 1)  # still scanning
        self.p.shot("long-scan-streaming")
        xdotool("key", "--window", self.p.window, "ctrl+f", "End")
        time.sleep(SETTLE)
        # Each key after the first lands while the scan that the one before
        # started (250 ms later) overtakes the last.
        for key in "xyz":
            before = self.find_field()
            self.assertEqual(self.find_field(), before)  # nothing typed yet
            typed = time.monotonic()
            xdotool("key", "--window", self.p.window, key)
            while self.find_field() == before:
                self.assertLess(time.monotonic() - typed,
                                fixture.within(0.3),
                                "the key %s did not show" % key)
            time.sleep(0.35)

    def test_cancel_ends_the_work_within_a_second(self):
        time.sleep(SETTLE)
        self.assertGreater(threads(self.p.proc.pid), 1)
        xdotool("mousemove", "--window", self.p.window, *CANCEL)
        clicked = time.monotonic()
        xdotool("click", 1)
        while threads(self.p.proc.pid) > 1:
            self.assertLess(time.monotonic() - clicked,
                            fixture.within(1.0),
                            "the scan went on after Cancel")
            time.sleep(0.01)
        self.p.shot("long-scan-cancelled")

    def test_a_close_request_mid_scan_exits_within_200_ms(self):
        time.sleep(SETTLE)
        self.assertGreater(threads(self.p.proc.pid), 1)
        subprocess.run(self.p.close_command(), check=True, timeout=30)
        asked = time.monotonic()
        self.p.proc.wait(timeout=30)
        self.assertLess(time.monotonic() - asked, fixture.within(0.2))
        self.assertEqual(self.p.proc.returncode, 0)


class LongAccept(unittest.TestCase):
    def setUp(self):
        self.tmp, self.root = fixture_tree(self, {
            "f%04d.txt" % i: "line one\nline two\n" for i in range(4000)})
        self.p = Program([self.root, "--tab", "2", "--find", "line two",
                          "--repl", "LINE TWO", "--pos", "0,0",
                          "--size", "1280x800"], self.tmp)
        self.addCleanup(self.p.stop)
        xdotool("windowfocus", "--sync", self.p.window)
        self.pixels = Pixels()
        self.addCleanup(self.pixels.close)

    def written(self):
        n = 0
        for name in os.listdir(self.root):
            with open(os.path.join(self.root, name)) as f:
                n += "LINE TWO" in f.read()
        return n

    def test_a_key_shows_and_cancel_stops_between_files(self):
        time.sleep(2.0)  # the scan of the 4,000 files
        xdotool("mousemove", "--window", self.p.window, *ACCEPT_2)
        xdotool("click", 1)
        # Back to Replace (the click left the focus on ACCEPT).
        xdotool("key", "--window", self.p.window, "ctrl+h", "End")
        time.sleep(0.2)
        self.p.shot("long-accept-rewriting")
        before = self.pixels.region(self.p.window, *REPLACE_2)
        typed = time.monotonic()
        xdotool("key", "--window", self.p.window, "x")
        while self.pixels.region(self.p.window, *REPLACE_2) == before:
            self.assertLess(time.monotonic() - typed, 0.3, "the key did not show")
        xdotool("mousemove", "--window", self.p.window, *CANCEL)
        xdotool("click", 1)
        # Within a second no further file is written: those before were,
        # whole (none, when Cancel came while the files were backed up), and
        # the rest left.
        time.sleep(1.0)
        written = self.written()
        time.sleep(0.5)
        self.assertEqual(self.written(), written)
        self.assertLess(written, 4000)
        self.p.shot("long-accept-cancelled")
        # The report, above the rescan's listing, says which were not.
        self.p.click(*PREVIEW_POINT)
        xdotool("key", "--window", self.p.window, "ctrl+a", "ctrl+c")
        time.sleep(SETTLE)
        self.assertIn("not written: stopped", clip_out())


if __name__ == "__main__":
    unittest.main()
