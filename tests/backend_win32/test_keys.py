"""Keys typed with xdotool into a window of the Windows display backend,
running under Wine on a private X server (with_xvfb.py): the keysym follows
the fixed key table, the text follows the keyboard layout.

Needs KEY_ECHO_BIN (the key_echo.exe test program) and WINE.
"""

import os
import queue
import subprocess
import threading
import time
import unittest

KEY_ECHO = os.environ.get("KEY_ECHO_BIN", "")
WINE = os.environ.get("WINE", "wine")
TIMEOUT = 60  # seconds


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=TIMEOUT,
                   stdout=subprocess.DEVNULL)


class Echo:
    """key_echo.exe with its window focused."""

    def __init__(self):
        self.proc = subprocess.Popen(
            [WINE, KEY_ECHO], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        if self.line().strip() != "ready":
            raise RuntimeError("key_echo did not start")
        deadline = time.monotonic() + TIMEOUT
        while True:
            found = subprocess.run(
                ["xdotool", "search", "--name", "^key echo$"],
                capture_output=True, text=True, timeout=TIMEOUT)
            ids = found.stdout.split()
            if ids:
                break
            if time.monotonic() > deadline:
                raise RuntimeError("the window never appeared")
            time.sleep(0.2)
        xdotool("windowfocus", "--sync", ids[0])
        time.sleep(0.5)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line)

    def line(self):
        """The next line key_echo prints; fails when none comes in time."""
        try:
            return self.lines.get(timeout=TIMEOUT)
        except queue.Empty:
            raise AssertionError("key_echo printed nothing: the key was lost")

    def close(self):
        try:
            xdotool("key", "Escape")
            self.proc.wait(timeout=TIMEOUT)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            self.proc.stdout.close()


def pressed(echo, name):
    """The one press a key name gives, ignoring the modifiers' own."""
    modifiers = {0xFFE1, 0xFFE3, 0xFFE9}
    xdotool("key", name)
    while True:
        sym, text, state = echo.line().split()
        if int(sym, 16) not in modifiers:
            return (int(sym, 16), b"" if text == "-" else bytes.fromhex(text),
                    int(state, 16))


@unittest.skipUnless(KEY_ECHO, "KEY_ECHO_BIN is not set")
class TypedKeys(unittest.TestCase):
    def test_us_layout(self):
        subprocess.run(["setxkbmap", "us"], check=True, timeout=TIMEOUT)
        echo = Echo()
        try:
            cases = [
                ("a", 0x61, b"a"),
                ("shift+a", 0x41, b"A"),
                ("shift+1", 0x31, b"!"),
                ("shift+slash", 0x3F, b"?"),
                ("ctrl+a", 0x61, b"\x01"),
                ("Return", 0xFF0D, b"\r"),
                ("KP_Enter", 0xFF8D, b"\r"),
                ("Page_Up", 0xFF55, b""),
                ("Page_Down", 0xFF56, b""),
                ("KP_Add", 0xFFAB, b"+"),
                ("KP_Divide", 0xFFAF, b"/"),
                ("shift+Tab", 0xFE20, b"\t"),
                ("F5", 0xFFC2, b""),
            ]
            for name, sym, text in cases:
                with self.subTest(key=name):
                    got = pressed(echo, name)
                    self.assertEqual(got[:2], (sym, text))
                    if name.startswith("shift+"):
                        self.assertTrue(got[2] & 0x1)
                    if name.startswith("ctrl+"):
                        self.assertTrue(got[2] & 0x4)
        finally:
            echo.close()

    def test_altgr_on_a_german_layout(self):
        # AltGr+Q types "@" there; the keysym stays the table's "q".
        subprocess.run(["setxkbmap", "de"], check=True, timeout=TIMEOUT)
        echo = Echo()
        try:
            sym, text, _ = pressed(echo, "ISO_Level3_Shift+q")
            self.assertEqual((sym, text), (0x71, b"@"))
            sym, text, _ = pressed(echo, "shift+2")
            self.assertEqual((sym, text), (0x32, b'"'))
        finally:
            echo.close()
            subprocess.run(["setxkbmap", "us"], timeout=TIMEOUT)


if __name__ == "__main__":
    unittest.main()
