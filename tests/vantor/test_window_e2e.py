"""The vantor-crateseek window end to end on a private X server: xdotool
moves the pointer, clicks and types, the real core runs on a real zip and a
real tar.gz, and what the output view shows is read back from the screen.
A screenshot of each theme is kept in SCREENSHOT_DIR.

VANTOR_BIN is the program; TOOLKIT_TESTS the folder of the shared
screenshot helper; DISPLAY a private server with a screen of at least
1400x900, so that the whole 1280x800 window is on it. The archives come
from the builders of the crateseek tests beside this folder.
"""

import gzip
import json
import os
import stat
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.environ["TOOLKIT_TESTS"])
sys.path.insert(0, os.path.join(HERE, "..", "crateseek"))
import man_keys  # noqa: E402
import screenshot  # noqa: E402
from support import (scratch_dir, tar_bytes, write_program,  # noqa: E402
                     zip_bytes)
from window_screen import H, ORIGIN, TIMEOUT, W, run, wait_for  # noqa: E402

BIN = os.environ["VANTOR_BIN"]
SHOTS = os.environ["SCREENSHOT_DIR"]
TEXT = {"dark": (140, 200, 255), "ocean": (120, 220, 255),
        "sunset": (255, 180, 110), "light": (20, 20, 20)}
BACKGROUND = {"light": (242, 243, 245)}  # every other theme: (22, 24, 29)

# The output view: its rectangle, inner margin, row height and glyph width.
VIEW = (24, 272, W - 24, H - 54)
MARGIN, ROW, ASCENT, DESCENT, GLYPH = 6, 17, 11, 2, 7


def view_rows(screen, colour):
    """The ink of each text row of the output view."""
    x1, y1, x2, y2 = VIEW
    rows = (y2 - y1 - 2 * MARGIN) // ROW
    top = y1 + MARGIN
    return [screen.ink(x1 + MARGIN, top + i * ROW, x2 - MARGIN,
                       top + i * ROW + ASCENT + DESCENT, colour)
            for i in range(rows)]


class Window:
    """One run of the program, its core runs logged by the tee stand-in."""

    def __init__(self, test, args, theme="dark"):
        self.test, self.theme = test, theme
        self.log = os.path.join(test.tmp, "core-%d.log" % id(self))
        self.temp = tempfile.mkdtemp(dir=test.tmp)  # where the script goes
        env = dict(os.environ, PATH=test.bin + ":" + os.environ["PATH"],
                   TEMP=self.temp, TEE_LOG=self.log,
                   REAL_PYTHON=sys.executable)
        self.proc = subprocess.Popen(
            [BIN, "--theme", theme] + args, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT)
        test.addCleanup(self.close)
        self.id = screenshot.find_window("Vantor Archive Find")
        # Drawn once the first redraw has painted the status line.
        wait_for(lambda: screenshot.Screen(ORIGIN).ink(
            24, H - 44, 600, H - 20, TEXT[theme]), "the first redraw")

    def close(self):
        """Ends the program as a session's end does, and checks that it
        closed the way its window manager's close request closes it: exit
        status 0, and the core's script gone."""
        if self.proc.poll() is None:
            self.proc.terminate()
        status = self.proc.wait(timeout=TIMEOUT)
        self.proc.stdout.close()
        self.test.assertEqual(status, 0)
        self.test.assertEqual(os.listdir(self.temp), [])

    def runs(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def click(self, x, y):
        run(["xdotool", "mousemove", "--window", str(self.id), str(x), str(y),
             "click", "1"])

    def keys(self, *args):
        run(["xdotool", "key", "--delay", "10"] + list(args))

    def type(self, text):
        run(["xdotool", "type", "--delay", "10", text])

    def act(self, x, y=None, keys=None):
        """Clicks (x, y), or presses `keys`, and waits for that core run to
        be shown; returns its log entry."""
        before = len(self.runs())
        if keys:
            self.keys(*keys)
        else:
            self.click(x, y)
        wait_for(lambda: len(self.runs()) > before, "the core to run")
        entry = self.runs()[-1]
        wait_for(lambda: self.shows(entry["out"]), "the output to be shown")
        return entry

    def shows(self, text):
        """Whether the output view shows `text` row by row: ink on exactly
        the rows whose line is not blank, starting in the cell of the first
        glyph and ending in the cell of the last (for a line with a tab, at
        least in the cell of the last glyph before it)."""
        rows = view_rows(screenshot.Screen(ORIGIN), TEXT[self.theme])
        lines = text.split("\n")
        lines += [""] * (len(rows) - len(lines))
        left = VIEW[0] + MARGIN
        for line, ink in zip(lines, rows):
            if (ink is None) != (not line.strip()):
                return False
            if ink is None:
                continue
            shown = line.split("\t")[0].rstrip()
            start = left + GLYPH * (len(shown) - len(shown.lstrip()))
            last = left + GLYPH * (len(shown) - 1)
            if not start <= ink[0] < start + GLYPH or ink[1] < last:
                return False
            if "\t" not in line and ink[1] >= last + GLYPH:
                return False
        return True


class WindowEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = scratch_dir(cls, "vantor-e2e.")
        cls.zip = os.path.join(cls.tmp, "docs.zip")
        with open(cls.zip, "wb") as f:
            f.write(zip_bytes([
                ("notes/readme.txt", "first line\nhere is the Needle\n"),
                ("src/main.c", "int main(void) { return 0; } /* needle */\n"),
                ("other.txt", "nothing here\n")]))
        cls.tgz = os.path.join(cls.tmp, "logs.tar.gz")
        with open(cls.tgz, "wb") as f:
            f.write(gzip.compress(tar_bytes([
                ("logs/app.log", b"boot\nNeedle found in log\n"),
                ("logs/quiet.txt", b"quiet\n")])))
        cls.bin = os.path.join(cls.tmp, "bin")
        write_program(os.path.join(cls.bin, "python3"),
                      "#!/bin/sh\nexec %s -I %s \"$@\"\n"
                      % (sys.executable, os.path.join(HERE, "tee_python3.py")))

    def centre(self, x1, y1, x2, y2):
        return (x1 + x2) // 2, (y1 + y2) // 2

    def test_search_list_and_extract_with_the_real_core(self):
        win = Window(self, ["--archive", self.zip])
        search = self.centre(W - 290, 84, W - 160, 118)
        entry = win.act(*search)
        self.assertEqual(entry["args"], ["search", "-i", "--progress", "--", "Needle",
                                         self.zip])
        self.assertIn("docs.zip!notes/readme.txt:2:13: here is the Needle",
                      entry["out"])
        self.assertIn("docs.zip!src/main.c:1:", entry["out"])
        self.assertFalse(win.shows(entry["out"] + "one line more\n"))
        self.assertFalse(win.shows(entry["out"].replace("Needle", "Needles")))

        entry = win.act(*self.centre(W - 150, 84, W - 20, 118))  # LIST
        self.assertEqual(entry["args"], ["list", "--progress", "--", self.zip])
        for member in ("notes/readme.txt", "src/main.c", "other.txt"):
            self.assertIn("docs.zip!" + member, entry["out"])

        # Typed keys reach only the field clicked last; Return searches.
        win.click(400, 100)  # the archive field
        win.click(300, 145)  # the find field, after "Needle"
        win.keys("--repeat", "6", "BackSpace")
        win.type("found")
        entry = win.act(None, keys=["Return"])
        self.assertEqual(entry["args"], ["search", "-i", "--progress", "--", "found",
                                         self.zip])
        self.assertIn("# 1 archive(s), 3 member(s), 0 hit(s)", entry["out"])

        win.keys("--repeat", "5", "BackSpace")
        entry = win.act(None, keys=["KP_Enter"])
        self.assertEqual(entry["args"], ["search", "-i", "--progress", "--", "", self.zip])
        self.assertEqual(entry["out"],
                         "search requires a pattern or --construct\n")

    def test_extract_from_a_tar_gz_into_a_fresh_folder(self):
        out = os.path.join(self.tmp, "extracted")
        win = Window(self, [self.tgz, "--pattern", "Needle"])
        extract = self.centre(W - 150, 128, W - 20, 162)
        before = len(win.runs())
        win.click(*extract)  # the gate is off: nothing runs
        time.sleep(0.3)
        self.assertEqual(len(win.runs()), before)

        win.click(W - 60, 190)  # the extract field, after its text
        win.keys("--repeat", str(len("/tmp/crateseek-extract")), "BackSpace")
        win.type(out)
        win.click(190, 219)  # the dravex box
        entry = win.act(*extract)
        self.assertEqual(entry["args"],
                         ["extract", "-i", "--extract", out, "--progress", "--", "Needle",
                          self.tgz])
        self.assertEqual(stat.S_IMODE(os.lstat(out).st_mode), 0o700)
        with open(os.path.join(out, "logs", "app.log"), "rb") as f:
            self.assertEqual(f.read(), b"boot\nNeedle found in log\n")
        self.assertFalse(os.path.exists(os.path.join(out, "logs",
                                                     "quiet.txt")))

    def test_each_theme_searches_and_is_kept_as_a_screenshot(self):
        for theme in ("dark", "light", "ocean", "sunset"):
            with self.subTest(theme=theme):
                win = Window(self, ["--archive", self.zip, "--autostart"],
                             theme)
                entry = wait_for(lambda: win.runs(), "the autostart search")[0]
                wait_for(lambda: win.shows(entry["out"]), "the hits")
                screen = screenshot.Screen(ORIGIN)
                self.assertEqual(screen.pixel(8, 8),
                                 BACKGROUND.get(theme, (22, 24, 29)))
                path = screenshot.grab(
                    os.path.join(SHOTS, "vantor-%s.png" % theme), win.id)
                self.assertEqual(screenshot.png_size(path), (W, H))
                win.close()


class CommandLine(unittest.TestCase):
    def test_texts_and_exit_statuses(self):
        r = run([BIN, "--help"])
        self.assertEqual((r.returncode, r.stdout.splitlines()[0]),
                         (0, "vantor-crateseek [--archive PATH] [--pattern P] "
                             "[--construct C]"))
        # The usage is followed by the window's keys, as the manual page
        # lists them.
        man = os.path.join(os.path.dirname(__file__), "..", "..", "crateseek",
                           "vantor-crateseek.1")
        self.assertTrue(r.stdout.endswith("\n" + man_keys.keys_help(man)),
                        r.stdout)
        r = run([BIN, "--version"])
        self.assertEqual((r.returncode, r.stdout), (0, "vantor-crateseek 1.0.0\n"))
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        r = subprocess.run([BIN], capture_output=True, text=True, env=env,
                           timeout=TIMEOUT)
        self.assertEqual((r.returncode, r.stderr), (1, "cannot open display\n"))

    def test_bad_sizes_keep_the_window_alive(self):
        for args, size in ((["--width", "foo", "--height", "0"], "1280x800"),
                           (["--width", "-3", "--height", "99999"],
                            "1280x16384")):
            with self.subTest(args=args):
                proc = subprocess.Popen([BIN] + args, stdin=subprocess.DEVNULL)
                try:
                    wid = screenshot.find_window("Vantor Archive Find")
                    geometry = run(["xdotool", "getwindowgeometry",
                                    str(wid)]).stdout
                    self.assertIn("Geometry: " + size, geometry)
                    self.assertIsNone(proc.poll())
                finally:
                    proc.terminate()
                    proc.wait(timeout=TIMEOUT)


if __name__ == "__main__":
    unittest.main()
