"""The results views of the real torvane program, driven with xdotool: tab
3 on a fixture tree, a pattern typed, a file collapsed and expanded, one
match unticked, then tabs 2 and 1, the statistics and a secrets scan.
Screenshots of each step are kept in SHOT_DIR (see window_driver.py)."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import (Program, fixture_tree, region, tab_centre,  # noqa: E402
                           xdotool)

# Where things are at 1280x800 in tab 3 (the window's layout).
FIND = (150, 252)
LIST = (20, 388, 520, 366)       # x, y, w, h
ROW_LABELS = (82, 388, 458, 366)  # the list right of the boxes
PREVIEW = (552, 388, 708, 366)
LIST_LABEL = (20, 362, 444, 22)
TOOL_Y = 338


def row_y(i):
    return LIST[1] + 24 * i + 4 + 11


def tool_x(k):
    return 20 + k * 178 + 85


class ViewsRun(unittest.TestCase):
    def setUp(self):
        self.tmp, self.root = fixture_tree(self, {
            "a.txt": "hello one\nnothing\nhello two\n",
            "b.txt": "say hello\napi_key = 'hello-secret-1'\n",
        })

    def test_rows_listing_statistics_and_secrets(self):
        p = Program([self.root, "--tab", "3", "--pos", "-1,-1",
                     "--size", "1280x800"], self.tmp)
        self.addCleanup(p.stop)
        p.click(*FIND)
        xdotool("type", "--delay", "40", "hello")
        time.sleep(1.0)
        before = p.shot("views-tab3-results")
        # Rows: a.txt, its 2 matches, b.txt, its 2 matches. Collapse b.txt
        # and expand it again: the rows come back the same (the button
        # pressed keeps the focus frame).
        p.click(39, row_y(3))
        collapsed = p.shot("views-tab3-collapsed")
        self.assertNotEqual(region(collapsed, *LIST), region(before, *LIST))
        p.click(39, row_y(3))
        again = p.shot("views-tab3-expanded")
        self.assertEqual(region(again, *ROW_LABELS),
                         region(before, *ROW_LABELS))
        # Untick the first match of a.txt: its box, the listing and the
        # counts change.
        p.click(62, row_y(1))
        unticked = p.shot("views-tab3-unticked")
        for r in (PREVIEW, LIST_LABEL, (56, row_y(1) - 11, 26, 22)):
            self.assertNotEqual(region(unticked, *r), region(before, *r), r)
        # Tab 2 and tab 1 with results.
        p.click(*tab_centre(1280, 800, 1))
        time.sleep(0.8)
        p.shot("views-tab2-results")
        p.click(*tab_centre(1280, 800, 0))
        time.sleep(0.8)
        tab1 = p.shot("views-tab1-results")
        p.click(tool_x(4), TOOL_Y)  # Statistics
        stats = p.shot("views-statistics")
        self.assertNotEqual(region(stats, 20, 388, 1240, 100),
                            region(tab1, 20, 388, 1240, 100))
        p.click(tool_x(1), TOOL_Y)  # Scan secrets
        time.sleep(0.8)
        p.shot("views-secrets")
        status, _, err = p.close()
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    unittest.main()
