"""The screenshot helper on the private X server: the whole screen, one
window found by its name, and the pixels of the screen and of a saved
picture. SCREENSHOT_DIR is where the pictures go."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screenshot  # noqa: E402


class Screenshot(unittest.TestCase):
    def test_root_is_the_whole_screen(self):
        path = os.path.join(os.environ["SCREENSHOT_DIR"], "screen.png")
        self.assertEqual(screenshot.grab(path), path)
        self.assertEqual(screenshot.png_size(path), (1280, 1024))

    def test_pixels_of_the_screen_and_of_a_picture(self):
        path = os.path.join(os.environ["SCREENSHOT_DIR"], "screen.png")
        live = screenshot.Screen()
        self.assertEqual((live.width, live.height), (1280, 1024))
        self.assertEqual(screenshot.Screen.read(screenshot.grab(path)).data,
                         live.data)
        # A first pixel whose bytes are white space to a text reader, and
        # one other pixel.
        picture = os.path.join(os.environ["SCREENSHOT_DIR"], "pixels.png")
        subprocess.run(["convert", "-size", "4x3", "xc:#0a2009", "-fill",
                        "#ff0000", "-draw", "point 1,2", "png24:" + picture],
                       check=True, timeout=30)
        seen = screenshot.Screen.read(picture)
        self.assertEqual((seen.width, seen.height), (4, 3))
        self.assertEqual(seen.pixel(0, 0), (10, 32, 9))
        self.assertEqual(seen.pixel(1, 2), (255, 0, 0))
        inner = screenshot.Screen.read(picture, origin=(1, 1))
        self.assertEqual(inner.region(0, 1, 2, 1),
                         b"\xff\x00\x00\x0a\x20\x09")
        self.assertEqual(inner.ink(0, 0, 3, 2, (255, 0, 0)), (0, 0))

    def test_missing_window_times_out(self):
        with self.assertRaises(TimeoutError):
            screenshot.find_window("no such window here", timeout=0.3)


if __name__ == "__main__":
    unittest.main()
