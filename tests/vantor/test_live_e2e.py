"""The vantor-crateseek window stays live while the real core works, end to
end on a private X server: a search over a folder of archives made here,
slow enough to act during it (one small zip first, then large tar.gz
files), streams its first hit onto the screen before it ends, with the
match marked and the bar moving; a key typed meanwhile shows at once;
Esc and Cancel end the core and every worker it started within a second;
LIST and FORMATS show the same busy state. Screenshots of the streaming,
cancelled, FORMATS-busy and marked states are kept in SCREENSHOT_DIR.

VANTOR_BIN, TOOLKIT_TESTS, SCREENSHOT_DIR and DISPLAY as for
test_window_e2e.py.
"""

import gzip
import os
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.environ["TOOLKIT_TESTS"])
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "crateseek"))
import fixture  # noqa: E402
import process_tree  # noqa: E402
import screenshot  # noqa: E402
from support import scratch_dir, tar_bytes  # noqa: E402
from window_screen import H, ORIGIN, TIMEOUT, W, run, wait_for  # noqa: E402

BIN = os.environ["VANTOR_BIN"]
SHOTS = os.environ["SCREENSHOT_DIR"]

TEXT = (140, 200, 255)  # the dark theme's text
GREY = (140, 140, 140)  # an insensitive button's caption
BAR = (52, 101, 164)
MATCH = (96, 72, 0)     # behind a marked match, dark themes

SEARCH = (W - 225, 101)
LIST = (W - 85, 101)
FORMATS = (W - 225, 145)
CANCEL = (W - 74, 250)
FIND_FIELD = (180, 128, 610, 162)
PROGRESS = (24, 240, W - 134, 260)
FIRST_ROW = (30, 278, W - 40, 292)  # the output view's first text row

SLOW_ARCHIVES = 6


def grab(x1, y1, x2, y2):
    """The RGB bytes of a rectangle of the window."""
    return screenshot.Screen(ORIGIN).region(x1, y1, x2 - x1, y2 - y1)


def count(data, colour):
    c = bytes(colour)
    return sum(1 for i in range(0, len(data), 3) if data[i:i + 3] == c)


class LiveWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = scratch_dir(cls, "vantor-live.")
        cls.root = os.path.join(cls.tmp, "archives")
        os.mkdir(cls.root)
        with zipfile.ZipFile(os.path.join(cls.root, "a-first.zip"), "w") as z:
            z.writestr("early.txt", "the Needle comes early\n")
        hay = b"".join(b"hay %d with some more words on the line\n" % k
                       for k in range(600000)) + b"Needle late\n"
        slow = gzip.compress(tar_bytes([("late.txt", hay)]), 1)
        for n in range(SLOW_ARCHIVES):
            with open(os.path.join(cls.root, "b-slow-%d.tar.gz" % n),
                      "wb") as f:
                f.write(slow)
        # The real interpreter, started directly so that its output reaches
        # the window as it comes; FORMATS' two runs are slowed down.
        cls.bin = os.path.join(cls.tmp, "bin")
        os.mkdir(cls.bin)
        wrapper = os.path.join(cls.bin, "python3")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\ncase "$*" in *formats|*constructs) '
                    'sleep 1.5;; esac\nexec %s "$@"\n' % sys.executable)
        os.chmod(wrapper, 0o755)

    def open(self):
        temp = tempfile.mkdtemp(dir=self.tmp)
        env = dict(os.environ, PATH=self.bin + ":" + os.environ["PATH"],
                   TEMP=temp, TMPDIR=temp, TORVANE_THREADS="2")
        proc = subprocess.Popen(
            [BIN, "--archive", self.root, "--pattern", "Needle"], env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)

        def close():
            if proc.poll() is None:
                proc.terminate()
            self.assertEqual(proc.wait(timeout=TIMEOUT), 0)
            self.assertEqual(process_tree.descendants(proc.pid), set())
            # Nothing the core or its workers made is left.
            self.assertEqual(os.listdir(temp), [])
        self.addCleanup(close)
        self.wid = screenshot.find_window("Vantor Archive Find")
        wait_for(lambda: screenshot.Screen(ORIGIN).ink(24, H - 44, 600, H - 20, TEXT),
                 "the first redraw")
        return proc

    def click(self, x, y):
        run(["xdotool", "mousemove", "--window", str(self.wid), str(x),
             str(y), "click", "1"])

    def busy(self, button=SEARCH):
        """Whether the button's caption is greyed, as while a run goes."""
        x, y = button
        return count(grab(x - 40, y - 6, x + 40, y + 6), GREY) > 0

    def shot(self, name):
        path = screenshot.grab(os.path.join(SHOTS, name), self.wid)
        self.assertEqual(screenshot.png_size(path), (W, H))

    def stops_within_a_second(self, proc, stop, workers=True):
        """Calls stop() while the core runs (a search with its workers,
        more than one process), and checks that the core and everything
        below it are gone within a second."""
        least = 2 if workers else 1
        wait_for(lambda: len(process_tree.descendants(proc.pid)) >= least,
                 "the core and its workers")
        below = process_tree.descendants(proc.pid)
        start = time.monotonic()
        stop()
        gone = process_tree.wait_until(
            lambda: not process_tree.alive(below), 5)
        took = time.monotonic() - start
        self.assertTrue(gone, process_tree.alive(below))
        self.assertLess(took, fixture.within(1.0))
        wait_for(lambda: not self.busy(), "the buttons to come back")

    def test_streams_takes_keys_and_esc_stops_it(self):
        proc = self.open()
        self.click(*SEARCH)
        # The first archive's hit is on screen, marked, while the core
        # still works on the others.
        wait_for(lambda: count(grab(*FIRST_ROW), MATCH) > 0,
                 "the first hit, marked")
        self.assertTrue(process_tree.descendants(proc.pid))
        self.assertTrue(self.busy())
        self.assertTrue(screenshot.Screen(ORIGIN).ink(*FIRST_ROW, TEXT))
        self.shot("vantor-marks.png")
        # The bar moves as archives are done.
        first = count(grab(*PROGRESS), BAR)
        wait_for(lambda: count(grab(*PROGRESS), BAR) > first,
                 "the bar to move")
        self.shot("vantor-streaming.png")

        # A key typed now shows at once.
        self.click(FIND_FIELD[2] - 20, (FIND_FIELD[1] + FIND_FIELD[3]) // 2)
        time.sleep(0.2)
        before = grab(*FIND_FIELD)
        start = time.monotonic()
        run(["xdotool", "type", "x"])
        wait_for(lambda: grab(*FIND_FIELD) != before, "the typed key")
        self.assertLess(time.monotonic() - start, fixture.within(0.3))

        self.stops_within_a_second(
            proc, lambda: run(["xdotool", "key", "Escape"]))
        self.shot("vantor-cancelled.png")

    def test_cancel_stops_list_and_search_alike(self):
        proc = self.open()
        for action in (LIST, SEARCH):
            with self.subTest(action=action):
                self.click(*action)
                wait_for(self.busy, "the busy state")
                self.stops_within_a_second(proc, lambda: self.click(*CANCEL),
                                           workers=action == SEARCH)

    def test_closing_mid_search_ends_the_core_and_its_workers(self):
        # As the session's end closes it; close() then checks that the
        # window exits 0, that nothing below it is left and that the core
        # and its workers took their temporary files with them.
        proc = self.open()
        self.click(*SEARCH)
        wait_for(lambda: len(process_tree.descendants(proc.pid)) > 1,
                 "the core and its workers")
        below = process_tree.descendants(proc.pid)
        start = time.monotonic()
        proc.terminate()
        proc.wait(timeout=TIMEOUT)
        self.assertLess(time.monotonic() - start, fixture.within(1.0))
        self.assertTrue(process_tree.wait_until(
            lambda: not process_tree.alive(below), 5))

    def test_formats_shows_the_busy_state(self):
        self.open()
        self.click(*FORMATS)
        wait_for(self.busy, "the busy state")
        self.shot("vantor-formats-busy.png")
        wait_for(lambda: not self.busy(), "FORMATS to end")
        self.assertTrue(screenshot.Screen(ORIGIN).ink(*FIRST_ROW, TEXT))


if __name__ == "__main__":
    unittest.main()
