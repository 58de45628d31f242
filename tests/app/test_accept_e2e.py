"""Accept and undo in the real torvane program, driven with xdotool: tab 3
on a fixture tree and tab 5 on a zip, a pattern and a replacement typed,
one file (or member) unticked, Accept Selected, the disk checked, Undo,
and the disk checked byte for byte against the original. Screenshots of
each step are kept in SHOT_DIR (see window_driver.py)."""

import os
import sys
import time
import unittest
from unittest import mock
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import (Program, fixture_tree, read_bytes,  # noqa: E402
                           scratch_dir, write_file, xdotool, zip_bytes,
                           zip_members)

# Where things are at 1280x800 in tabs 3 and 5 (the window's layout).
FIND = (150, 252)
REPLACE = (980, 252)
ACCEPT_SELECTED = (952, 288)
ACCEPT = (1069, 288)  # tab 2's, which has no list
UNDO = (1173, 337)
SCAN_WAIT = 2.0  # seconds for the debounce and a scan (an archive's too)


def row_check(i):
    """The check box of list row i."""
    return 64, 388 + 24 * i + 4 + 11


class AcceptRun(unittest.TestCase):
    program = Program  # how the program is run and its window closed

    def setUp(self):
        self.tmp, self.root = fixture_tree(self, {})
        # The program starts in tmp and keeps its backups in a state
        # directory elsewhere.
        state = scratch_dir(self, "torvane-state-")
        env = mock.patch.dict(os.environ, {"XDG_STATE_HOME": state})
        env.start()
        self.addCleanup(env.stop)
        self.backup_home = os.path.join(state, "torvane", "backups")
        self.addCleanup(self.assert_nothing_in_start_folder)

    def assert_nothing_in_start_folder(self):
        self.assertEqual([n for n in os.listdir(self.tmp)
                          if n.startswith(".torvane-backup-")], [])

    def backups(self):
        """The backup directories the program made in its state directory."""
        if not os.path.isdir(self.backup_home):
            return []
        return sorted(n for n in os.listdir(self.backup_home)
                      if n.startswith(".torvane-backup-"))

    def start_and_type(self, root, tab, find, replace, shot):
        """Starts the program on `root` in `tab` and types Find and
        Replace; the preview is shot once the scan is in."""
        p = self.program([root, "--tab", str(tab), "--pos", "-1,-1",
                          "--size", "1280x800"], self.tmp)
        self.addCleanup(p.stop)
        p.click(*FIND)
        xdotool("type", "--delay", "40", find)
        p.click(*REPLACE)
        xdotool("type", "--delay", "40", replace)
        time.sleep(SCAN_WAIT)
        p.shot(shot + "-preview")
        return p

    def accept_selected(self, root, tab, untick_row, shot):
        """Types hello -> bye in `tab`, unticks list row `untick_row` (none
        when None) and presses Accept Selected."""
        p = self.start_and_type(root, tab, "hello", "bye", shot)
        if untick_row is not None:
            p.click(*row_check(untick_row))
            p.shot(shot + "-unticked")
        p.click(*ACCEPT_SELECTED)
        time.sleep(SCAN_WAIT)
        p.shot(shot + "-accepted")
        return p

    def undo_and_close(self, p, shot):
        p.click(*UNDO)
        time.sleep(SCAN_WAIT)
        p.shot(shot + "-undone")
        status, _, err = p.close()
        self.assertEqual(status, 0, err)

    def test_tab2_accept_on_utf8_takes_whole_characters(self):
        # "." takes the whole "é"; a byte-wise match would leave "\xa9".
        path = os.path.join(self.root, "cafe.txt")
        with open(path, "wb") as f:
            f.write("un café noir\nnaïve\n".encode())
        p = self.start_and_type(self.root, 2, "caf.", "tea", "tab2-utf8")
        p.click(*ACCEPT)
        time.sleep(SCAN_WAIT)
        p.shot("tab2-utf8-accepted")
        self.assertEqual(read_bytes(path), "un tea noir\nnaïve\n".encode())
        self.assertEqual(len(self.backups()), 1)
        status, _, err = p.close()
        self.assertEqual(status, 0, err)

    def test_tab3_accept_selected_then_undo(self):
        a, b = os.path.join(self.root, "a.txt"), os.path.join(self.root,
                                                              "b.txt")
        with open(a, "wb") as f:
            f.write(b"hello one\r\nkeep\nhello two")
        with open(b, "wb") as f:
            f.write(b"say hello\n")
        original = {a: read_bytes(a), b: read_bytes(b)}
        # Rows: a.txt, its two matches, b.txt: b.txt is unticked.
        p = self.accept_selected(self.root, 3, 3, "accept-tab3")
        self.assertEqual(read_bytes(a), b"bye one\r\nkeep\nbye two")
        self.assertEqual(read_bytes(b), original[b])
        backups = self.backups()
        self.assertEqual(len(backups), 1)
        backup = os.path.join(self.backup_home, backups[0])
        self.assertEqual(read_bytes(os.path.join(backup, "0-a.txt")),
                         original[a])
        with open(os.path.join(backup, "manifest.tsv")) as f:
            self.assertEqual(len(f.read().splitlines()), 1)
        self.undo_and_close(p, "accept-tab3")
        for path, content in original.items():
            self.assertEqual(read_bytes(path), content, path)
        # Undo saved what it overwrote in a backup of its own.
        self.assertEqual(len(self.backups()), 2)

    def test_tab5_accept_selected_then_undo(self):
        zip_path = os.path.join(self.root, "t.zip")
        write_file(zip_path, zip_bytes([("one.txt", "hello one\nkeep\n"),
                                        ("two.txt", "two hello\n"),
                                        ("three.txt", "nothing\n")]))
        original = read_bytes(zip_path)
        # Rows: one.txt, its match, two.txt: two.txt is unticked.
        p = self.accept_selected(zip_path, 5, 2, "accept-tab5")
        self.assertEqual(zip_members(zip_path), {
            "one.txt": b"bye one\nkeep\n",
            "two.txt": b"two hello\n",
            "three.txt": b"nothing\n"})
        backups = self.backups()
        self.assertEqual(len(backups), 1)
        self.assertEqual(read_bytes(os.path.join(self.backup_home, backups[0],
                                                 "0-t.zip")), original)
        self.undo_and_close(p, "accept-tab5")
        self.assertEqual(read_bytes(zip_path), original)

    def test_tab5_archive_outside_the_root_through_a_link_is_refused(self):
        inside = os.path.join(self.root, "in.zip")
        write_file(inside, zip_bytes({"one.txt": "hello one\n"},
                                     zipfile.ZIP_STORED))
        outside = os.path.join(self.tmp, "outside")
        os.mkdir(outside)
        target = os.path.join(outside, "v.zip")
        write_file(target, zip_bytes({"two.txt": "hello two\n"},
                                     zipfile.ZIP_STORED))
        original = read_bytes(target)
        os.symlink(target, os.path.join(self.root, "l.zip"))
        # Both are listed; only the one inside the root is rewritten.
        p = self.accept_selected(self.root, 5, None, "accept-tab5-link")
        self.assertEqual(zip_members(inside), {"one.txt": b"bye one\n"})
        self.assertEqual(read_bytes(target), original)
        self.assertEqual(os.listdir(outside), ["v.zip"])
        status, _, err = p.close()
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    unittest.main()
