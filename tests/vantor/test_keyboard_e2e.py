"""vantor-crateseek from the keyboard, with real key events (xdotool) and
xclip on the clipboard: typing at start lands in the archive field, Tab
leaves it, Ctrl+F and Ctrl+L select Find and the archive field, and text
goes in and out of them through CLIPBOARD and PRIMARY. VANTOR_BIN is the
program; TOOLKIT_TESTS the folder of the shared screenshot helper."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.environ["TOOLKIT_TESTS"])
import screenshot  # noqa: E402

BIN = os.environ["VANTOR_BIN"]
TITLE = "Vantor Archive Find - search inside archives"
SETTLE = 0.4


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                   timeout=30, stdin=subprocess.DEVNULL)


def clip_out(selection="clipboard"):
    return subprocess.run(["xclip", "-o", "-selection", selection],
                          capture_output=True, text=True, timeout=10).stdout


class Keyboard(unittest.TestCase):
    def test_fields_from_the_keyboard_and_the_clipboard(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        proc = subprocess.Popen([BIN, "--pattern", "TODO"], cwd=tmp.name,
                                stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (proc.kill(), proc.wait(timeout=30)))
        window = screenshot.find_window(TITLE)
        xdotool("windowfocus", "--sync", window)
        time.sleep(SETTLE)

        def keys(*names):
            xdotool("key", "--window", window, "--delay", "40", *names)
            time.sleep(SETTLE)

        xdotool("type", "--delay", "40", "backup.zip")
        time.sleep(SETTLE)
        keys("ctrl+a", "ctrl+c")
        self.assertEqual(clip_out(), "backup.zip")
        self.assertEqual(clip_out("primary"), "backup.zip")
        keys("ctrl+f", "ctrl+c")
        self.assertEqual(clip_out(), "TODO")
        subprocess.run(["xclip", "-i", "-selection", "clipboard"],
                       input="FIXME\nrest", text=True, timeout=10, check=True)
        keys("ctrl+v", "ctrl+a", "ctrl+c")
        self.assertEqual(clip_out(), "FIXME")
        # Tab leaves the field; Ctrl+L comes back to the archive field.
        keys("Tab")
        xdotool("type", "zz")
        keys("ctrl+l", "ctrl+c")
        self.assertEqual(clip_out(), "backup.zip")


if __name__ == "__main__":
    unittest.main()
