"""The real torvane program on a private X server, driven with xdotool as a
user would: start it on a fixture tree, click through the tabs, type into
Find and close it. Screenshots of every tab at 1280x800 and 760x560 are
kept in SHOT_DIR for a person to look at (see window_driver.py)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import (Program, fixture_tree, geometry, screenshot,  # noqa: E402
                           tab_centre, xdotool, SETTLE)


class WindowRun(unittest.TestCase):
    program = Program  # how the program is run and its window closed

    def start(self, args):
        p = self.program(args, self.tmp)
        self.addCleanup(p.stop)
        return p

    def setUp(self):
        self.tmp, self.root = fixture_tree(self, {
            "a.py": "def hello():\n    return 'hello world'\n",
            "b.txt": "hello again\nnothing here\n",
        })

    def test_click_type_screenshots_and_close(self):
        p = self.start([self.root, "--pos", "-1,-1", "--size", "1280x800"])
        self.assertEqual(geometry(p.window), (1280, 800))
        for size in ((1280, 800), (760, 560)):
            if size != (1280, 800):
                xdotool("windowsize", p.window, *size)
                time.sleep(SETTLE)
                self.assertEqual(geometry(p.window), size)
            for k in range(5):
                p.click(*tab_centre(*size, k))
                path = p.shot("tab%d-%dx%d" % (k + 1, *size))
                self.assertEqual(screenshot.png_size(path), size)
        # Back to 1280x800, tab 2, a search typed into Find.
        xdotool("windowsize", p.window, 1280, 800)
        time.sleep(SETTLE)
        p.click(*tab_centre(1280, 800, 1))
        p.click(150, 252)  # the Find field of tab 2 at this size
        xdotool("type", "--delay", "60", "hello")
        time.sleep(1.0)  # the debounce and the scan
        p.shot("tab2-typed-1280x800")
        status, out, err = p.close()
        self.assertEqual(status, 0, err)

    def test_bad_size_keeps_the_default(self):
        p = self.start(["--size", "0x0", "--pos", "-1,-1"])
        self.assertEqual(geometry(p.window), (1280, 800))
        status, _, err = p.close()
        self.assertEqual(status, 0, err)

    def test_huge_size_is_capped(self):
        p = self.start(["--size", "70000x20", "--pos", "-1,-1"])
        self.assertEqual(geometry(p.window), (16384, 20))
        status, _, err = p.close()
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    unittest.main()
