"""vantor-crateseek.exe under Wine on a private X server, end to end.

xdotool clicks SEARCH and LIST and types into the find field; the core is
the stand-in py.exe (STANDIN_LOG), which logs the arguments the C runtime
split its command line into and prints canned output in text mode. The
arguments must be the window's fields unchanged (spaces, quotes, "&", "|",
"%" and a trailing backslash included), and the output view must show the
canned lines. Screenshots are kept in SCREENSHOT_DIR: vantor-wine.png and,
after a resize, vantor-wine-resized.png.

VANTOR_EXE is the program, POST_CLOSE_EXE the helper that closes it as a
close box does, WINE the loader; VANTOR_TESTS and TOOLKIT_TESTS hold the
shared screen and screenshot helpers, and the console runs come from the
window program console test beside this one (which reads TORVANE_EXE and
NO_HANDLES_EXE); DISPLAY a private server with a screen of at least
1400x900.
"""

import os
import re
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.environ["VANTOR_TESTS"])
sys.path.insert(0, os.environ["TOOLKIT_TESTS"])
import screenshot  # noqa: E402
import test_window_console_wine as window_console  # noqa: E402
from window_screen import H, TIMEOUT, W, run, wait_for  # noqa: E402
from wine_support import (restart_wineserver, scratch_dir,  # noqa: E402
                          wine_path)

EXE = os.environ["VANTOR_EXE"]
POST_CLOSE = os.environ["POST_CLOSE_EXE"]
SHOTS = os.environ["SCREENSHOT_DIR"]
WINE = os.environ.get("WINE", "wine")
TITLE = "Vantor Archive Find - search inside archives"

# The output view inside its outline and its background in the dark theme,
# and the progress bar's far end.
VIEW = (28, 276, W - 28, H - 58)
VIEW_BACKGROUND = (24, 26, 33)
PROGRESS_END = (W - 140, 250)  # left of Cancel
BAR = (52, 101, 164)
SETTLE = 0.4  # seconds for the window to take a click or keys
FIND_FIELD = (180, 128, 610, 162)  # left, top, right, bottom
EXTRACT_FIELD = (W - 340, 174, W - 20, 204)

SCRIPT = re.compile(r"^[A-Za-z]:\\.*\\vantor-crateseek-([a-z0-9]{6})"
                    r"\\vantor-crateseek-core-\1\.py$")


def unix_path(path):
    """Where a C: path of the prefix is on this machine."""
    drive = os.path.join(os.environ["WINEPREFIX"], "drive_c")
    return os.path.join(drive, *path[3:].split("\\"))


def text_rows(screen):
    """(top, left, right) of each band of rows of the output view that hold
    anything but its background. Wine smooths its glyphs, so any other
    colour counts as ink."""
    x1, y1, x2, y2 = VIEW
    bands = []
    for y in range(y1, y2):
        xs = [x for x in range(x1, x2) if screen.pixel(x, y) != VIEW_BACKGROUND]
        if not xs:
            continue
        if bands and bands[-1][3] == y - 1:
            top, left, right, _ = bands[-1]
            bands[-1] = (top, min(left, xs[0]), max(right, xs[-1]), y)
        else:
            bands.append((y, xs[0], xs[-1], y))
    return [band[:3] for band in bands]


class WineWindow:
    """One run of the program; each core run leaves a file in self.log."""

    def __init__(self, test, args, **env_extra):
        self.test = test
        self.log = tempfile.mkdtemp(dir=test.tmp)
        env = dict(os.environ, STANDIN_LOG=wine_path(self.log), **env_extra)
        self.proc = subprocess.Popen(
            [WINE, EXE] + args, env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.kill)
        self.id = screenshot.find_window(TITLE, timeout=60)
        where = run(["xdotool", "getwindowgeometry", str(self.id)]).stdout
        x, y = re.search(r"Position: (\d+),(\d+)", where).groups()
        self.origin = (int(x), int(y))
        run(["xdotool", "windowfocus", "--sync", str(self.id)])
        # Drawn once the view shows the five lines of its welcome text.
        rows = wait_for(lambda: len(text_rows(self.screen())) == 5
                        and text_rows(self.screen()), "the first redraw")
        # The font's advance, from the first line of the welcome text.
        first = "Open an archive and press SEARCH."
        self.advance = (rows[0][2] - rows[0][1]) / (len(first) - 0.5)

    def screen(self):
        return screenshot.Screen(self.origin)

    def runs(self):
        """The arguments of each core run so far."""
        names = sorted(n for n in os.listdir(self.log)
                       if n.startswith("run-"))
        out = []
        for name in names:
            with open(os.path.join(self.log, name), "rb") as f:
                out.append(f.read().decode().split("\0")[:-1])
        return out

    def enter(self, field, text):
        """Replaces the text of the entry `field` (left, top, right, bottom)
        with `text`, typed with xdotool, and waits until the entry shows a
        text of that length; a key Wine lost under load is made up for by
        typing it all again."""
        x1, y1, x2, y2 = field
        blank = (x1 + 4, y1 + 4, x2 - 4, y2 - 4)
        for _ in range(3):
            self.xdotool(*self.click(x2 - 10, (y1 + y2) // 2))
            self.xdotool("key", "End")
            # More than the field holds: a lost one still leaves it empty.
            self.xdotool("key", "--repeat", "60", "--delay", "10", "BackSpace")
            self.xdotool("type", "--delay", "20", text)
            ink = self.field_ink(blank)
            width = self.advance * (len(text) - 0.5)
            if ink and abs((ink[1] - ink[0]) - width) < self.advance:
                return
        raise AssertionError("the entry never showed %r" % text)

    def field_ink(self, rect):
        """(leftmost, rightmost) x of what differs from the entry's
        background (its far right pixel) in `rect`."""
        screen = self.screen()
        x1, y1, x2, y2 = rect
        background = screen.pixel(x2 - 1, (y1 + y2) // 2)
        xs = [x for y in range(y1, y2) for x in range(x1, x2)
              if screen.pixel(x, y) != background]
        return (min(xs), max(xs)) if xs else None

    def xdotool(self, *args):
        """Runs xdotool, then gives the window time to take what it sent:
        under load, Wine can hand on a key before a click sent ahead of it."""
        run(["xdotool"] + list(args))
        time.sleep(SETTLE)

    def act(self, *how):
        """Runs xdotool with `how`, then waits for one more core run and for
        its canned output to be shown; returns that run's arguments."""
        before = len(self.runs())
        self.xdotool(*how)
        try:
            wait_for(lambda: len(self.runs()) > before, "the core to run")
            args = self.runs()[-1]
            wait_for(lambda: self.shows_canned(args[3]), "the canned output")
        except AssertionError:
            # What the window showed instead, for a person to look at.
            screenshot.grab(os.path.join(SHOTS, "vantor-wine-failed.png"))
            raise
        return args

    def click(self, x, y):
        return ["mousemove", "--window", str(self.id), str(x), str(y),
                "click", "1"]

    def shows_canned(self, command):
        """Whether the view shows the stand-in's three lines and nothing
        else, each as wide as its text in the font's advance, and the
        progress bar is full."""
        screen = self.screen()
        if screen.pixel(*PROGRESS_END) != BAR:
            return False
        rows = text_rows(screen)
        lines = ["canned: " + command, "canned line 2", "canned warning"]
        if len(rows) != len(lines):
            return False
        advance = (rows[1][2] - rows[1][1]) / (len(lines[1]) - 0.5)
        return all(abs((right - left) - advance * (len(line) - 0.5)) < advance
                   for (_, left, right), line in zip(rows, lines))

    def close(self):
        """Closes the window as its close box does: exit status 0."""
        r = subprocess.run([WINE, POST_CLOSE, TITLE], capture_output=True,
                           timeout=TIMEOUT)
        self.test.assertEqual(r.returncode, 0, r.stderr)
        self.test.assertEqual(self.proc.wait(timeout=TIMEOUT), 0)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class VantorUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        restart_wineserver()

    @classmethod
    def tearDownClass(cls):
        restart_wineserver()

    def setUp(self):
        self.tmp = scratch_dir(self, "vantor-wine.")

    def test_output_shows_while_the_core_runs_and_esc_stops_it(self):
        # The stand-in prints its lines, then runs on; its arguments name
        # an archive no other process but the window has on its command
        # line, and only the core's have --progress.
        archive = "hang-%d.zip" % os.getpid()
        win = WineWindow(self, ["--archive", archive], STANDIN_HANG="1")

        def cores():
            found = []
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        line = f.read()
                        if archive.encode() in line and b"--progress" in line:
                            found.append(pid)
                except OSError:
                    pass
            return found

        win.xdotool(*win.click(W - 225, 101))  # SEARCH
        wait_for(lambda: len(text_rows(win.screen())) == 3,
                 "the canned lines while the core runs")
        self.assertTrue(cores())
        self.assertNotEqual(win.screen().pixel(*PROGRESS_END), BAR)
        start = time.monotonic()
        win.xdotool("key", "Escape")
        wait_for(lambda: not cores(), "the core to end")
        self.assertLess(time.monotonic() - start, 1.0 + SETTLE)
        # Idle again: SEARCH runs the core once more.
        before = len(win.runs())
        win.xdotool(*win.click(W - 225, 101))
        wait_for(lambda: len(win.runs()) > before, "another run")
        win.xdotool("key", "Escape")
        wait_for(lambda: not cores(), "the second core to end")
        win.close()

    def test_fields_reach_the_core_unchanged_and_its_output_is_shown(self):
        archive = 'C:\\some dir\\a "b" & c|d %PATH% ^!\\'
        pattern = 'say "hi" \\"there\\"'
        win = WineWindow(self, ["--archive", archive, "--pattern", pattern])
        search = (W - 225, 101)  # the SEARCH button
        args = win.act(*win.click(*search))
        script = args[2]
        self.assertRegex(script, SCRIPT)
        self.assertEqual(args[:2] + args[3:],
                         ["-3", "-I", "search", "-i", "--progress", "--", pattern, archive])
        self.assertTrue(os.path.isfile(unix_path(script)))
        path = screenshot.grab(os.path.join(SHOTS, "vantor-wine.png"), win.id)
        self.assertEqual(screenshot.png_size(path), (W, H))

        # Typed into the find field, Return searches.
        typed = 'x "y" & a|b 100%'
        win.enter(FIND_FIELD, typed)
        args = win.act("key", "Return")
        self.assertEqual(args[3:], ["search", "-i", "--progress", "--", typed, archive])
        self.assertEqual(args[2], script)  # written once, kept

        args = win.act(*win.click(W - 85, 101))  # LIST
        self.assertEqual(args[3:], ["list", "--progress", "--", archive])

        win.close()
        # The script goes with the window.
        self.assertFalse(os.path.exists(os.path.dirname(unix_path(script))))


    def test_construct_extract_and_a_resized_window(self):
        archive = self.tmp + "/a b.zip"
        win = WineWindow(self, [wine_path(archive)])
        search = (W - 225, 101)
        # The construct list's second row is "todo"; its first "(none)".
        win.xdotool(*win.click(841, 145))
        win.xdotool(*win.click(841, 194))
        args = win.act(*win.click(*search))
        self.assertEqual(args[3:], ["search", "--construct", "todo", "-i",
                                    "--progress", "--", "", wine_path(archive)])
        win.xdotool(*win.click(841, 145))
        win.xdotool(*win.click(841, 174))
        args = win.act(*win.click(*search))
        self.assertEqual(args[3:], ["search", "-i", "--progress", "--", "Needle",
                                    wine_path(archive)])

        # EXTRACT, once ticked, makes the folder private and runs the core.
        # The folder is reached through a drive of its own: Wine shows /tmp,
        # which is sticky, as a folder where everyone may remove names, and
        # EXTRACT refuses a folder below such a one.
        drive = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "t:")
        os.symlink(self.tmp, drive)
        self.addCleanup(os.unlink, drive)
        out = os.path.join(self.tmp, "out dir")
        win.enter(EXTRACT_FIELD, "T:\\out dir")
        win.xdotool(*win.click(190, 219))  # the dravex box
        args = win.act(*win.click(W - 85, 145))
        self.assertEqual(args[3:], ["extract", "-i", "--extract",
                                    "T:\\out dir", "--progress", "--",
                                    "Needle",
                                    wine_path(archive)])
        # Others get nothing. (Wine maps the access list's one entry, for
        # this user, to the Unix owner and group alike, less the umask.)
        self.assertEqual(stat.S_IMODE(os.lstat(out).st_mode) & 0o007, 0)

        # Narrower and lower, the buttons follow the right edge (1240 is
        # about the narrowest the window allows: its minimum size).
        width, height = 1240, 700
        win.xdotool("windowsize", str(win.id), str(width), str(height))
        wait_for(lambda: "Geometry: %dx%d" % (width, height) in run(
            ["xdotool", "getwindowgeometry", str(win.id)]).stdout,
            "the new size")
        before = len(win.runs())
        win.xdotool(*win.click(width - 85, 101))  # LIST, moved
        wait_for(lambda: len(win.runs()) > before, "the core to run")
        self.assertEqual(win.runs()[-1][3], "list")
        path = screenshot.grab(os.path.join(SHOTS, "vantor-wine-resized.png"),
                               win.id)
        self.assertEqual(screenshot.png_size(path), (width, height))
        win.close()


class CommandLineUnderWine(unittest.TestCase):
    """A window program (GUI subsystem), whose usage and version texts still
    reach the pipe or console it was started from."""

    def setUp(self):
        self.tmp = scratch_dir(self, "vantor-wine.")

    def test_a_window_program(self):
        self.assertEqual(window_console.subsystem(EXE), 2)

    def test_usage_and_version_reach_the_console_it_was_started_from(self):
        starters = [["cmd", "/c", EXE],
                    [window_console.NO_HANDLES, EXE]]
        for how in starters:
            with self.subTest(how=how[0]):
                status, shown = window_console.WindowProgramConsole.on_console(
                    self, *how, "--version")
                self.assertEqual(status, 0, shown)
                self.assertIn("vantor-crateseek 1.0.0\n", shown)

    def test_usage_and_version_reach_a_pipe(self):
        cases = [
            (["--version"], "vantor-crateseek 1.0.0\n"),
            (["-h"], "vantor-crateseek [--archive PATH] [--pattern P] "
                     "[--construct C]\n"),
            (["--theme", "light", "--help"], "vantor-crateseek [--archive "
                                             "PATH] [--pattern P] "
                                             "[--construct C]\n"),
        ]
        for args, first in cases:
            with self.subTest(args=args):
                r = subprocess.run([WINE, EXE] + args, capture_output=True,
                                   stdin=subprocess.DEVNULL, timeout=TIMEOUT)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout.decode().splitlines(True)[0], first)
                self.assertEqual(r.stdout.count(b"\r"), 0)


if __name__ == "__main__":
    unittest.main()
