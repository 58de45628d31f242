"""The real torvane program on a private X server, driven with xdotool as a
user would: start it on a fixture tree, click through the tabs, type into
Find and close it. Screenshots of every tab at 1280x800 and 760x560 are
kept in SHOT_DIR for a person to look at.

TORVANE is the program, SEND_CLOSE the stand-in for the window manager's
close button, DISPLAY the private server (with_xvfb.py)."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "toolkit"))
import screenshot  # noqa: E402

TORVANE = os.environ["TORVANE"]
SEND_CLOSE = os.environ["SEND_CLOSE"]
SHOT_DIR = os.environ["SHOT_DIR"]
TITLE = "Torvane - find / replace / regex"
SETTLE = 0.4  # seconds for the window to handle input and redraw


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                   timeout=30, stdin=subprocess.DEVNULL)


def geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", str(window)],
                         capture_output=True, text=True, check=True,
                         timeout=30).stdout
    size = out.split("Geometry:")[1].split()[0]
    w, h = size.split("x")
    return int(w), int(h)


def tab_centre(width, height, k):
    """Centre of tab button k (0..4), as the layout places it."""
    narrow, tall = width < 900, height >= 700
    m = 14 if narrow else 20
    cw = width - 28 if narrow else width - 40
    y2 = 72 if tall else (68 if height >= 650 else 42)
    y4 = y2 + 2 * (42 if tall else 36)
    v = (cw - 32) // 5
    return m + k * (v + 8) + v // 2, y4 + (36 if tall else 32) // 2


class Program:
    """One run of torvane whose window is found by its title."""

    def __init__(self, args, cwd):
        self.proc = subprocess.Popen([TORVANE] + args, cwd=cwd,
                                     stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self.window = screenshot.find_window(TITLE)
        time.sleep(SETTLE)

    def click(self, x, y):
        xdotool("mousemove", "--window", self.window, x, y)
        xdotool("click", 1)
        time.sleep(SETTLE)

    def shot(self, name):
        time.sleep(SETTLE)
        return screenshot.grab(os.path.join(SHOT_DIR, name + ".png"),
                               self.window)

    def stop(self):
        """Ends a run that a failed test left behind."""
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.communicate(timeout=30)

    def close(self):
        subprocess.run([SEND_CLOSE, str(self.window)], check=True, timeout=30)
        out, err = self.proc.communicate(timeout=30)
        return self.proc.returncode, out, err


class WindowRun(unittest.TestCase):
    def start(self, args):
        p = Program(args, self.tmp.name)
        self.addCleanup(p.stop)
        return p

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.tmp.name, "tree")
        os.mkdir(self.root)
        with open(os.path.join(self.root, "a.py"), "w") as f:
            f.write("def hello():\n    return 'hello world'\n")
        with open(os.path.join(self.root, "b.txt"), "w") as f:
            f.write("hello again\nnothing here\n")

    def tearDown(self):
        self.tmp.cleanup()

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
