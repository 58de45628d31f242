"""UTF-8, tabs and long lines through the real torvane program, driven with
xdotool: a Find typed in UTF-8 reaches the entry as typed, the matches of a
tree with a UTF-8 file name, tab-indented UTF-8 lines and a line of 5000
characters show in the listing, the diff preview and the rows as the files
hold them (read back through the clipboard, which copies the bytes shown),
and ACCEPT writes exactly the replacement. Screenshots of each step are
kept in SHOT_DIR (see window_driver.py).

The module's TextRun drives a Program class; the Wine run (../windows)
reuses it with its own."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import (Program, clip_out, fixture_tree,  # noqa: E402
                           tab_centre, xdotool)

# Where things are at 1280x800 in tab 2 (the window's layout).
PREVIEW = (600, 500)
ACCEPT = (1068, 288)
SCAN_WAIT = 2.0  # seconds for the debounce and a scan

NAME = "h\u00e9llo \u65e5\u672c.c"
LONG = "x" * 5000 + " caf\u00e9 end"
TEXT = ("#include <stdio.h>\n"
        "\tint caf\u00e9 = 1;\t// valeur \u65e5\u672c\u8a9e\n"
        "\t\tif (caf\u00e9) {}\n" + LONG + "\n")


class TextRun(unittest.TestCase):
    program = Program

    def path(self, name):
        """The tree's file `name` as the program is given and shows it."""
        return os.path.join(self.root, name)

    def clipboard(self):
        return clip_out()

    def keys(self, *names):
        xdotool("key", "--delay", "60", *names)
        time.sleep(0.5)

    def test_utf8_tabs_and_a_long_line(self):
        self.tmp, self.root = fixture_tree(self, {})
        with open(os.path.join(self.root, NAME), "wb") as f:
            f.write(TEXT.encode())
        p = self.program([self.path(""), "--tab", "2", "--pos", "0,0",
                          "--size", "1280x800"], self.tmp)
        self.addCleanup(p.stop)
        time.sleep(1.0)
        # Find has the focus at start: what is typed lands there as UTF-8.
        xdotool("type", "--delay", "60", "caf\u00e9")
        self.keys("ctrl+a", "ctrl+c")
        self.assertEqual(self.clipboard(), "caf\u00e9")
        self.keys("ctrl+h")
        xdotool("type", "--delay", "60", "\u00e7a")
        time.sleep(SCAN_WAIT)
        p.shot("text-tab2-preview")

        # The preview: each changed line as "- " and "+ " and the line's own
        # bytes, tabs and the long line whole.
        p.click(*PREVIEW)
        self.keys("ctrl+a", "ctrl+c")
        shown = self.clipboard()
        for line in ("- \tint caf\u00e9 = 1;\t// valeur \u65e5\u672c\u8a9e",
                     "+ \tint \u00e7a = 1;\t// valeur \u65e5\u672c\u8a9e",
                     "- \t\tif (caf\u00e9) {}", "+ \t\tif (\u00e7a) {}",
                     "- " + LONG, "+ " + LONG.replace("caf\u00e9", "\u00e7a")):
            self.assertIn(line + "\n", shown + "\n")
        self.assertIn(NAME, shown)

        # Tab 1's listing: the same lines after their numbers.
        p.click(*tab_centre(1280, 800, 0))
        time.sleep(SCAN_WAIT)
        p.shot("text-tab1-listing")
        p.click(*PREVIEW)
        self.keys("ctrl+a", "ctrl+c")
        listing = self.clipboard()
        self.assertIn("\tint caf\u00e9 = 1;\t// valeur \u65e5\u672c\u8a9e",
                      listing)
        self.assertIn(LONG, listing)

        # Tab 3's rows: Ctrl+C on a focused row copies its path and line.
        p.click(*tab_centre(1280, 800, 2))
        time.sleep(SCAN_WAIT)
        p.shot("text-tab3-rows")
        row = self.row_copy(p)
        self.assertEqual(row, self.path(NAME) + ":4")

        # ACCEPT in tab 2 writes the replacement and nothing else.
        p.click(*tab_centre(1280, 800, 1))
        time.sleep(SCAN_WAIT)
        p.click(*ACCEPT)
        time.sleep(SCAN_WAIT)
        p.shot("text-tab2-accepted")
        with open(os.path.join(self.root, NAME), "rb") as f:
            self.assertEqual(f.read(),
                             TEXT.replace("caf\u00e9", "\u00e7a").encode())
        status, _, err = p.close()
        self.assertEqual(status, 0, err)

    def row_copy(self, p):
        """Focuses the last row of the list by its check box (pressed twice,
        so it stays ticked) and copies it."""
        for _ in range(2):
            p.click(62, 388 + 24 * 3 + 4 + 11)
        self.keys("ctrl+c")
        return self.clipboard()


if __name__ == "__main__":
    unittest.main()
