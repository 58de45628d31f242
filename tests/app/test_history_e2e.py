"""Two accepts undone step by step in the real torvane program, and the
history that torvane-console reads: the window is started in one folder
with XDG_STATE_HOME set to another, accepts twice (the second with a file
changed on disk, a conflict), and undoes twice; the first accept's undo
keeps the file changed since and overwrites it on a second click. The
files are back byte for byte, nothing is written in the start folder,
`torvane-console history` lists both accepts as undone, and the console's
`undo`, run from a third folder, puts back a console apply. Screenshots of
the reports are kept in SHOT_DIR (see window_driver.py)."""

import os
import sys
import time
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import (Program, read_bytes, run,  # noqa: E402
                           scratch_dir, write_file, write_tree, xdotool)

CONSOLE = os.environ.get("TORVANE_CONSOLE", "")

# Where things are at 1280x800 in tab 2 (the window's layout).
FIND = (150, 252)
REPLACE = (980, 252)
ACCEPT = (1069, 288)
UNDO = (1173, 337)
SCAN_WAIT = 2.0  # seconds for the debounce and a scan

ORIGINAL = {"a.txt": b"hello one\nhello two\n", "b.txt": b"say hello\r\n"}


class HistoryRun(unittest.TestCase):

    def setUp(self):
        if not CONSOLE:
            self.fail("TORVANE_CONSOLE is not set")
        self.tmp = scratch_dir(self, "torvane-history-")
        for d in ("start", "state", "tree", "elsewhere", "console-tree",
                  "console-start"):
            os.mkdir(os.path.join(self.tmp, d))
        self.start = os.path.join(self.tmp, "start")
        self.tree = os.path.join(self.tmp, "tree")
        env = mock.patch.dict(os.environ, {
            "XDG_STATE_HOME": os.path.join(self.tmp, "state")})
        env.start()
        self.addCleanup(env.stop)
        write_tree(self.tree, ORIGINAL)

    def files(self):
        return {n: read_bytes(os.path.join(self.tree, n)) for n in ORIGINAL}

    def console(self, *args, cwd):
        return run([CONSOLE, *args], cwd=cwd, timeout=60)

    def type_into(self, p, where, text):
        """Replaces the text of the field at `where` with `text`."""
        p.click(*where)
        xdotool("key", "--window", p.window, "ctrl+a")
        xdotool("type", "--delay", "40", text)

    def test_two_accepts_undone_step_by_step(self):
        p = Program([self.tree, "--tab", "2", "--pos", "-1,-1",
                     "--size", "1280x800"], self.start)
        self.addCleanup(p.stop)
        self.type_into(p, FIND, "hello")
        self.type_into(p, REPLACE, "bye")
        time.sleep(SCAN_WAIT)
        p.click(*ACCEPT)
        time.sleep(SCAN_WAIT)
        p.shot("history-accept")
        first = {"a.txt": b"bye one\nbye two\n", "b.txt": b"say bye\r\n"}
        self.assertEqual(self.files(), first)

        # The second accept: b.txt is changed on disk after its scan.
        self.type_into(p, FIND, "bye")
        self.type_into(p, REPLACE, "ciao")
        time.sleep(SCAN_WAIT)
        edited = b"say bye, edited\r\n"
        write_file(os.path.join(self.tree, "b.txt"), edited)
        p.click(*ACCEPT)
        time.sleep(SCAN_WAIT)
        p.shot("history-accept-conflict")
        self.assertEqual(self.files(), {"a.txt": b"ciao one\nciao two\n",
                                        "b.txt": edited})

        # Undo: the second accept, then the first, whose b.txt changed
        # since: kept until Undo is pressed again.
        p.click(*UNDO)
        time.sleep(SCAN_WAIT)
        p.shot("history-undo")
        self.assertEqual(self.files(), {"a.txt": first["a.txt"],
                                        "b.txt": edited})
        p.click(*UNDO)
        time.sleep(SCAN_WAIT)
        p.shot("history-undo-kept")
        self.assertEqual(self.files(), {"a.txt": ORIGINAL["a.txt"],
                                        "b.txt": edited})
        p.click(*UNDO)
        time.sleep(SCAN_WAIT)
        p.shot("history-undo-overwritten")
        self.assertEqual(self.files(), ORIGINAL)
        status, _, err = p.close()
        self.assertEqual(status, 0, err)
        self.assertEqual(os.listdir(self.start), [])

        # Both accepts are in the history, newest first, undone.
        r = self.console("history", cwd=self.start)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(len(lines), 2, lines)
        for n, line in enumerate(lines, 1):
            self.assertTrue(line.startswith("%d  " % n), line)
            self.assertIn("  torvane  files ", line)
            self.assertIn("  %s  " % self.tree, line)
            self.assertTrue(line.endswith("  [undone]"), line)
        self.assertIn("files 1  replacements 2  ", lines[0])
        self.assertIn("files 2  replacements 3  ", lines[1])

        # A console apply, undone from another folder.
        ctree = os.path.join(self.tmp, "console-tree")
        write_file(os.path.join(ctree, "c.txt"), b"foo\n")
        r = self.console("replace", ctree, "foo", "bar", "--apply",
                         cwd=os.path.join(self.tmp, "console-start"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read_bytes(os.path.join(ctree, "c.txt")), b"bar\n")
        r = self.console("undo", cwd=os.path.join(self.tmp, "elsewhere"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"restored " + os.path.join(ctree, "c.txt").encode(),
                      r.stdout)
        self.assertEqual(read_bytes(os.path.join(ctree, "c.txt")), b"foo\n")
        self.assertEqual(os.listdir(self.start), [])


if __name__ == "__main__":
    unittest.main()
