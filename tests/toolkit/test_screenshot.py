"""The screenshot helper on the private X server: the whole screen, and one
window found by its name. SCREENSHOT_DIR is where the pictures go."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screenshot  # noqa: E402


class Screenshot(unittest.TestCase):
    def test_root_is_the_whole_screen(self):
        path = os.path.join(os.environ["SCREENSHOT_DIR"], "screen.png")
        self.assertEqual(screenshot.grab(path), path)
        self.assertEqual(screenshot.png_size(path), (1280, 1024))

    def test_missing_window_times_out(self):
        with self.assertRaises(TimeoutError):
            screenshot.find_window("no such window here", timeout=0.3)


if __name__ == "__main__":
    unittest.main()
