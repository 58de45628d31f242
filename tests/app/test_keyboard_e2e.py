"""torvane from the keyboard, with real key events (xdotool, through XTEST)
and another program on the clipboard (xclip): typing at start lands in
Find, Tab leaves it, the shortcuts move the focus, and text goes in and out
of Find, Replace, Path and the preview through CLIPBOARD and PRIMARY."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import (Program, SETTLE, clip_in, clip_out,  # noqa: E402
                           fixture_tree, xdotool)


class Keyboard(unittest.TestCase):
    def setUp(self):
        self.tmp, self.root = fixture_tree(self, {
            "a.py": "def hello():\n    return 'hello world'\n",
        })
        self.p = Program([self.root, "--pos", "0,0", "--size", "1280x800"],
                         self.tmp)
        self.addCleanup(self.p.stop)
        xdotool("windowfocus", "--sync", self.p.window)

    def keys(self, *keys):
        xdotool("key", "--window", self.p.window, "--delay", "40", *keys)
        time.sleep(SETTLE)

    def copied(self, *keys):
        """What CLIPBOARD holds after `keys` and Ctrl+C."""
        self.keys(*keys, "ctrl+c")
        return clip_out()

    def test_fields_from_the_keyboard_and_the_clipboard(self):
        xdotool("type", "--delay", "40", "hello")
        time.sleep(SETTLE)
        self.assertEqual(self.copied("ctrl+a"), "hello")
        self.assertEqual(clip_out("primary"), "hello")  # selecting is PRIMARY
        # Tab leaves Find: what is typed next lands elsewhere.
        self.keys("Tab")
        xdotool("type", "zz")
        self.assertEqual(self.copied("ctrl+f"), "hello")
        # A paste holding a line feed: its first line, over the selection.
        clip_in("needle\nsecond line")
        self.keys("ctrl+f", "ctrl+v")
        self.assertEqual(self.copied("ctrl+a"), "needle")
        self.keys("shift+Insert")  # over the selection again
        self.assertEqual(self.copied("ctrl+a"), "needle")
        # Undo, then word moves and a word delete.
        self.keys("End", "space")
        xdotool("type", "--delay", "40", "pin")
        self.keys("ctrl+BackSpace")
        self.assertEqual(self.copied("ctrl+a"), "needle ")
        # Undo takes back the word delete, then the typed run.
        self.keys("End", "ctrl+z")
        self.assertEqual(self.copied("ctrl+a"), "needle pin")
        self.keys("End", "ctrl+z")
        self.assertEqual(self.copied("ctrl+a"), "needle")
        # Ctrl+H on tab 1 brings tab 2 with Replace focused; Ctrl+L: Path.
        self.keys("ctrl+h")
        xdotool("type", "--delay", "40", "greet")
        self.assertEqual(self.copied("ctrl+a"), "greet")
        self.assertEqual(self.copied("ctrl+l"), self.root)
        self.keys("ctrl+x")
        self.assertEqual(clip_out(), self.root)
        self.keys("ctrl+z")
        self.assertEqual(self.copied("ctrl+a"), self.root)

    def test_the_preview_gives_its_text(self):
        self.keys("ctrl+f")
        xdotool("type", "--delay", "40", "hello")
        time.sleep(1.0)  # the debounce and the scan
        self.p.click(640, 560)  # into the preview
        text = self.copied("ctrl+a")
        self.assertIn("a.py  (2 matching line(s))\n", text)
        self.assertIn("return 'hello world'", text)


if __name__ == "__main__":
    unittest.main()
