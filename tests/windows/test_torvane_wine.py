"""torvane.exe under Wine on a private X server, driven with xdotool as on
X11 (../app/window_driver.py): it opens on a fixture tree given with a drive
letter and backslashes, a Find typed into tab 2 shows live results, ACCEPT
rewrites the files after a backup and Undo restores them; tab 4 starts
the archive helper through py -3 -I -u (the stand-in py.exe, which answers
with canned records) and lists what it found; the X11 runs of tab 3 with
Accept Selected and of the tabs at two sizes go through as they are. The
files' bytes and the backup are checked on disk; a screenshot of each state
is kept in SHOT_DIR.

TORVANE is torvane.exe, SEND_CLOSE post_close.exe and CLIPBOARD_TOOL
clipboard_tool.exe, all run with wine.
"""

import getpass
import os
import shutil
import subprocess
import sys
import time
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "app"))
from window_driver import (Program, SEND_CLOSE, TITLE, TORVANE,  # noqa: E402
                           fixture_tree, read_bytes, region, xdotool)
from wine_support import restart_wineserver, wine_path  # noqa: E402
import test_accept_e2e as x11_accept  # noqa: E402
import test_text_e2e as x11_text  # noqa: E402
import test_window_e2e as x11_window  # noqa: E402

# Where things are at 1280x800 in tab 2 (the window's layout).
CLIPBOARD_TOOL = os.environ["CLIPBOARD_TOOL"]
FIND = (150, 252)
REPLACE = (980, 252)
ACCEPT = (1068, 288)
UNDO = (1173, 337)
PREVIEW = (24, 392, 1232, 356)  # inside the preview view: x, y, w, h
SCAN_WAIT = 2.0  # seconds for the debounce and a scan


def windows_clipboard():
    """The Windows clipboard's text, as another Windows program reads it."""
    return subprocess.run(["wine", CLIPBOARD_TOOL, "get"],
                          capture_output=True, timeout=60,
                          check=True).stdout.decode()


class WineProgram(Program):
    command = ["wine", TORVANE]

    def close_command(self):
        return ["wine", SEND_CLOSE, TITLE]


def setUpModule():
    restart_wineserver()
    # Wine's own services start here, before a window is waited for.
    subprocess.run(["wine", "cmd", "/c", "exit", "0"], timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tearDownModule():
    restart_wineserver()


def wine_backup_home():
    """Where the program keeps its backups under Wine: the prefix's local
    application data folder (Wine sets LOCALAPPDATA itself), emptied by each
    test that looks into it."""
    home = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users",
                        getpass.getuser(), "AppData", "Local", "Torvane",
                        "backups")
    shutil.rmtree(home, ignore_errors=True)
    return home


class TorvaneUnderWine(unittest.TestCase):
    def setUp(self):
        self.tmp, self.root = fixture_tree(self, {})
        self.backup_home = wine_backup_home()
        # A tree whose name is not ASCII, reached through the command line.
        self.tree = os.path.join(self.root, "d\u00e9j\u00e0")
        os.mkdir(self.tree)
        self.original = {
            "a.txt": b"hello one\r\nkeep\nhello two",
            "na\u00efve \u20ac.txt": "say hello \u00e9\n".encode(),
            "none.txt": b"nothing here\n",
        }
        for name, data in self.original.items():
            with open(os.path.join(self.tree, name), "wb") as f:
                f.write(data)

    def file(self, name):
        return read_bytes(os.path.join(self.tree, name))

    def backups(self):
        """The backup directories the program made; none in tmp, where it
        runs."""
        self.assertEqual([n for n in os.listdir(self.tmp)
                          if n.startswith(".torvane-backup-")], [])
        if not os.path.isdir(self.backup_home):
            return []
        return sorted(n for n in os.listdir(self.backup_home)
                      if n.startswith(".torvane-backup-"))

    def start_and_find(self, tab):
        """Starts the program on the tree in `tab` and types "hello" into
        Find; the preview must then show results instead of the
        introduction."""
        p = WineProgram([wine_path(self.tree), "--tab", str(tab), "--pos",
                         "0,0", "--size", "1280x800"], self.tmp)
        self.addCleanup(p.stop)
        blank = b"\xff" * (PREVIEW[2] * PREVIEW[3] * 3)
        # Wine maps and paints a new window some time after it appears.
        intro = self.preview_until(p, "wine-tab%d-open" % tab,
                                   lambda shown: shown != blank)
        p.click(*FIND)
        xdotool("type", "--delay", "40", "hello")
        self.preview_until(p, "wine-tab%d-found" % tab,
                           lambda shown: shown not in (blank, intro))
        return p

    def preview_until(self, p, shot, done, timeout=20.0):
        """The preview's pixels, from screenshots taken until `done` holds
        for them; fails after `timeout` seconds."""
        end = time.monotonic() + timeout
        while True:
            shown = region(p.shot(shot), *PREVIEW)
            if done(shown):
                return shown
            self.assertLess(time.monotonic(), end,
                            "the preview stayed as it was")

    def test_keys_and_the_windows_clipboard(self):
        """Find has the focus at start; Tab leaves it; Ctrl+F selects it;
        Esc closes an open drop-down; and text goes through the Windows
        clipboard both ways: another Windows program sets what is pasted
        and reads what was copied."""
        p = WineProgram([wine_path(self.tree), "--pos", "0,0", "--size",
                         "1280x800"], self.tmp)
        self.addCleanup(p.stop)
        blank = b"\xff" * (PREVIEW[2] * PREVIEW[3] * 3)
        self.preview_until(p, "wine-keys-open", lambda shown: shown != blank)

        def keys(*names):
            xdotool("key", "--delay", "60", *names)
            time.sleep(0.5)

        clip_out = windows_clipboard

        xdotool("type", "--delay", "60", "hello")
        keys("Tab")
        xdotool("type", "--delay", "60", "zz")
        keys("ctrl+f", "ctrl+c")
        self.assertEqual(clip_out(), "hello")
        subprocess.run(["wine", CLIPBOARD_TOOL, "set"],
                       input="n\u00e9edle \u20ac\nsecond".encode(),
                       timeout=60, check=True)
        time.sleep(0.5)
        keys("ctrl+f", "ctrl+v", "ctrl+a", "ctrl+c")
        self.assertEqual(clip_out(), "n\u00e9edle \u20ac")
        # The language list opens over the tab buttons; Esc closes it again.
        below = (106, 150, 343, 46)
        closed = region(p.shot("wine-keys-closed"), *below)
        p.click(200, 131)
        self.assertNotEqual(region(p.shot("wine-keys-list"), *below), closed)
        keys("Escape")
        self.assertEqual(region(p.shot("wine-keys-escaped"), *below), closed)

    def test_tab2_live_find_accept_and_undo(self):
        p = self.start_and_find(2)
        p.click(*REPLACE)
        xdotool("type", "--delay", "40", "bye")
        time.sleep(SCAN_WAIT)
        p.shot("wine-tab2-preview")
        self.assertEqual(self.backups(), [])

        p.click(*ACCEPT)
        time.sleep(SCAN_WAIT)
        p.shot("wine-tab2-accepted")
        self.assertEqual(self.file("a.txt"), b"bye one\r\nkeep\nbye two")
        self.assertEqual(self.file("na\u00efve \u20ac.txt"),
                         "say bye \u00e9\n".encode())
        self.assertEqual(self.file("none.txt"), self.original["none.txt"])
        backups = self.backups()
        self.assertEqual(len(backups), 1)
        backup = os.path.join(self.backup_home, backups[0])
        with open(os.path.join(backup, "manifest.tsv"), "rb") as f:
            manifest = [line.split(b"\t") for line in f.read().splitlines()]
        # One line per file: the copy's name, the file's Windows path, its
        # digest and time; each copy holds the file as it was.
        self.assertEqual(len(manifest), 2)
        by_path = {fields[1].decode(): fields[0].decode()
                   for fields in manifest}
        for name in ("a.txt", "na\u00efve \u20ac.txt"):
            copy = by_path[wine_path(os.path.join(self.tree, name))]
            self.assertEqual(read_bytes(os.path.join(backup, copy)),
                             self.original[name])

        p.click(*UNDO)
        time.sleep(SCAN_WAIT)
        p.shot("wine-tab2-undone")
        for name, data in self.original.items():
            self.assertEqual(self.file(name), data, name)
        # Undo saved what it overwrote, every file, in a backup of its own.
        backups = self.backups()
        self.assertEqual(len(backups), 2)
        saved = os.path.join(self.backup_home, backups[1])
        self.assertEqual(
            sorted(read_bytes(os.path.join(saved, n))
                   for n in os.listdir(saved)
                   if n not in ("manifest.tsv", "root.txt")),
            [b"bye one\r\nkeep\nbye two", "say bye \u00e9\n".encode()])
        status, _, err = p.close()
        self.assertEqual(status, 0, err)

    def test_tab4_runs_the_helper_through_the_launcher(self):
        # The stand-in py.exe records its command line and answers for the
        # helper with canned records.
        record = os.path.join(self.tmp, "cmdline.txt")
        canned = "|".join([
            "PROGRESS\t1\t1",
            "ARCHIVE\tpack \u00e9.zip\t" + "0" * 64 + "\t1\t10\tzip",
            "MEMBER\tin.txt",
            "MATCH\t3\t1\ta hello\ta hello",
            "END\t1",
        ])
        env = {"STANDIN_LINES": canned, "STANDIN_RECORD": wine_path(record)}
        with mock.patch.dict(os.environ, env):
            p = self.start_and_find(4)
        with open(record, "rb") as f:
            cmdline = f.read().decode()
        # py -3 -I -u, the helper written to the temporary folder, then the
        # scan's arguments, the root with its drive letter.
        self.assertRegex(cmdline, r'" "-3" "-I" "-u" "[A-Za-z]:\\[^"]*'
                                  r'\\torvane-archive-[0-9]+\.py" ')
        self.assertIn('"gui-scan" "%s" "hello" ' % wine_path(self.tree),
                      cmdline)
        status, _, err = p.close()
        self.assertEqual(status, 0, err)


class Tab3UnderWine(x11_accept.AcceptRun):
    """The X11 run of tab 3 as it is (a file unticked, Accept Selected,
    Undo), with the program under Wine. Tab 5's run needs a Python for
    Windows behind py.exe, which this machine has not."""
    program = WineProgram
    test_tab5_accept_selected_then_undo = None

    def setUp(self):
        super().setUp()
        self.backup_home = wine_backup_home()
    test_tab5_archive_outside_the_root_through_a_link_is_refused = None


class WindowUnderWine(x11_window.WindowRun):
    """The X11 run through the five tabs at two sizes, resized with xdotool,
    as it is, with the program under Wine. Windows keeps a window within
    the desktop, so the X11 case of a width past the program's cap does not
    apply."""
    program = WineProgram
    test_huge_size_is_capped = None


class TextUnderWine(x11_text.TextRun):
    """The X11 run of UTF-8, tabs and a long line as it is, with the program
    under Wine: the tree given with a drive letter, the clipboard read by
    another Windows program. The X server gets a French layout first, which
    has keys for é and ç: Wine reads the layout when the program starts,
    so a key that xdotool maps in only for the moment of typing it would
    reach the program as nothing."""
    program = WineProgram

    def setUp(self):
        subprocess.run(["setxkbmap", "fr"], check=True, timeout=30)
        self.addCleanup(subprocess.run, ["setxkbmap", "us"], check=True,
                        timeout=30)

    def path(self, name):
        return wine_path(os.path.join(self.root, name))

    def clipboard(self):
        return windows_clipboard()


if __name__ == "__main__":
    unittest.main()
