"""Runs the gallery and checks the screenshot it writes.

GALLERY_BIN is the gallery program, GALLERY_PNG where the screenshot goes
(kept for people to look at); DISPLAY must name an X server."""

import os
import subprocess
import unittest

from png_reader import read_png

WHITE = (255, 255, 255)


class Gallery(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.png = os.environ["GALLERY_PNG"]
        if os.path.exists(cls.png):
            os.remove(cls.png)
        out = subprocess.run([os.environ["GALLERY_BIN"], cls.png],
                             capture_output=True, text=True, check=True,
                             timeout=120).stdout
        cls.widgets = []
        for line in out.splitlines():
            kind, x1, y1, x2, y2, state = line.split()
            cls.widgets.append((kind, state, int(x1), int(y1), int(x2),
                                int(y2)))
        cls.width, cls.height, cls.rows = read_png(cls.png)

    def region(self, x1, y1, x2, y2):
        return [self.rows[y][x] for y in range(y1, y2) for x in range(x1, x2)]

    def find(self, kind, state):
        for w in self.widgets:
            if w[0] == kind and w[1] == state:
                return w[2:]
        self.fail("no %s %s in the gallery" % (kind, state))

    def test_screenshot_is_the_whole_window(self):
        self.assertEqual((self.width, self.height), (980, 520))

    def test_every_widget_class_is_shown_and_painted(self):
        kinds = {w[0] for w in self.widgets}
        self.assertEqual(kinds, {
            "GtkLabel", "GtkButton", "GtkCheckButton", "GtkProgressBar",
            "GtkEntry", "GtkTextView", "GtkComboBoxText"})
        for kind, state, x1, y1, x2, y2 in self.widgets:
            colours = set(self.region(x1, y1, x2, y2))
            # Text or a face at least: more than the window's white.
            self.assertGreater(len(colours - {WHITE}), 0, (kind, state))

    def test_pressed_button_face_is_darker(self):
        x1, y1, _, _ = self.find("GtkButton", "normal")
        self.assertEqual(self.rows[y1 + 6][x1 + 6], (225, 225, 225))
        x1, y1, _, _ = self.find("GtkButton", "pressed")
        self.assertEqual(self.rows[y1 + 6][x1 + 6], (120, 120, 120))

    def test_progress_bar_at_045_fills_45_percent(self):
        x1, y1, x2, _ = self.find("GtkProgressBar", "percentage")
        row = self.rows[y1 + 3][x1:x2]
        self.assertEqual(row.count((52, 101, 164)), int((x2 - x1 - 4) * 0.45))

    def test_open_combo_list_is_painted_below_it(self):
        x1, _, x2, y2 = self.find("GtkComboBoxText", "open")
        border = (60, 60, 60)
        # Four rows of 20 under a frame starting at y2 + 2.
        self.assertEqual(self.rows[y2 + 2][x1 + 10], border)
        self.assertEqual(self.rows[y2 + 2 + 80][x1 + 10], border)
        highlight = (195, 215, 245)
        rows_lit = [self.rows[y2 + 3 + 20 * r + 10][x2 - 5] == highlight
                    for r in range(4)]
        self.assertEqual(rows_lit, [False, True, True, False])  # active, hover


if __name__ == "__main__":
    unittest.main()
