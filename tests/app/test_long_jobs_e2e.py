"""torvane stays live while a long scan runs: a pattern that backtracks
through every line of a file keeps the scan busy for seconds, and meanwhile
the files found so far show in the preview, a typed key shows in Find at
once, Cancel ends the work, and a close request ends the program."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import (Program, SETTLE, fixture_tree, region,  # noqa: E402
                           xdotool)

# Each line of the slow file makes the matcher backtrack until its step
# limit (tens of milliseconds a line), without a match.
SLOW_LINE = " ".join("word%d" % i for i in range(200)) + " (x) =\n"
PATTERN = r"(\w+\s?)+=|hello"
# Rectangles of the window at 1280x800 in tab 1 (the layout's).
FIND = (96, 238, 1152, 30)
PREVIEW_POINT = (400, 500)


def threads(pid):
    return len(os.listdir("/proc/%d/task" % pid))


def clip_out():
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"],
                          capture_output=True, text=True, timeout=10).stdout


class LongScan(unittest.TestCase):
    def setUp(self):
        self.tmp, self.root = fixture_tree(self, {
            "a.txt": "hello = 1\n",
            "z.txt": SLOW_LINE * 150,
        })
        self.p = Program([self.root, "--find", PATTERN, "--pos", "0,0",
                          "--size", "1280x800"], self.tmp.name)
        self.addCleanup(self.p.stop)
        xdotool("windowfocus", "--sync", self.p.window)

    def find_field(self):
        path = os.path.join(self.tmp.name, "find.png")
        subprocess.run(["import", "-window", str(self.p.window), "png:" + path],
                       check=True, timeout=30)
        return region(path, *FIND)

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
            typed = time.monotonic()
            xdotool("key", "--window", self.p.window, key)
            while self.find_field() == before:
                self.assertLess(time.monotonic() - typed, 0.3,
                                "the key %s did not show" % key)
            time.sleep(0.35)

    def test_cancel_ends_the_work_within_a_second(self):
        time.sleep(SETTLE)
        self.assertGreater(threads(self.p.proc.pid), 1)
        # Cancel, at the top right.
        xdotool("mousemove", "--window", self.p.window, 1200, 27)
        clicked = time.monotonic()
        xdotool("click", 1)
        while threads(self.p.proc.pid) > 1:
            self.assertLess(time.monotonic() - clicked, 1.0,
                            "the scan went on after Cancel")
            time.sleep(0.01)
        self.p.shot("long-scan-cancelled")

    def test_a_close_request_mid_scan_exits_within_200_ms(self):
        time.sleep(SETTLE)
        self.assertGreater(threads(self.p.proc.pid), 1)
        subprocess.run(self.p.close_command(), check=True, timeout=30)
        asked = time.monotonic()
        self.p.proc.wait(timeout=30)
        self.assertLess(time.monotonic() - asked, 0.2)
        self.assertEqual(self.p.proc.returncode, 0)


if __name__ == "__main__":
    unittest.main()
