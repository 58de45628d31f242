"""Driving the real torvane program on the private X server with xdotool,
as a user would, for the end-to-end tests of this folder.

TORVANE is the program, SEND_CLOSE the stand-in for the window manager's
close button, SHOT_DIR where screenshots go, DISPLAY the private server
(with_xvfb.py)."""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "toolkit"))
sys.path.insert(0, os.path.join(HERE, ".."))
import fixture  # noqa: E402
import screenshot  # noqa: E402
from fixture import (read_bytes, run, scratch_dir,  # noqa: E402,F401
                     write_file, write_tree, zip_bytes, zip_members)

TORVANE = os.environ["TORVANE"]
SEND_CLOSE = os.environ["SEND_CLOSE"]
SHOT_DIR = os.environ["SHOT_DIR"]
TITLE = "Torvane - find / replace / regex"
SETTLE = 0.4  # seconds for the window to handle input and redraw


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                   timeout=30, stdin=subprocess.DEVNULL)


def clip_out(selection="clipboard"):
    """The text another program (xclip) reads from the X selection."""
    return subprocess.run(["xclip", "-o", "-selection", selection],
                          capture_output=True, text=True, timeout=10).stdout


def clip_in(text):
    """Offers `text` in CLIPBOARD from another program (xclip)."""
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text,
                   text=True, timeout=10, check=True)


def fixture_tree(case, files):
    """A scratch directory, removed when the test `case` ends, holding the
    directory "tree" with `files` (name: text). Returns the scratch
    directory's path and the tree's."""
    tmp = fixture.scratch_dir(case, "torvane-window-")
    root = os.path.join(tmp, "tree")
    os.mkdir(root)
    return tmp, fixture.write_tree(root, files)


def geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", str(window)],
                         capture_output=True, text=True, check=True,
                         timeout=30).stdout
    size = out.split("Geometry:")[1].split()[0]
    w, h = size.split("x")
    return int(w), int(h)


def tab_centre(width, height, k):
    """Centre of tab button k (0..4), as the layout places it."""
    narrow, tall = width < 900, height >= 700
    m = 14 if narrow else 20
    cw = width - 28 if narrow else width - 40
    y2 = 72 if tall else (68 if height >= 650 else 42)
    y4 = y2 + 2 * (42 if tall else 36)
    v = (cw - 32) // 5
    return m + k * (v + 8) + v // 2, y4 + (36 if tall else 32) // 2


class Program:
    """One run of torvane whose window is found by its title. `command`
    starts the program; close_command() asks its window to close, as the
    window manager's close button does."""

    command = [TORVANE]

    def __init__(self, args, cwd):
        self.proc = subprocess.Popen(self.command + args, cwd=cwd,
                                     stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self.window = screenshot.find_window(TITLE)
        time.sleep(SETTLE)

    def click(self, x, y):
        xdotool("mousemove", "--window", self.window, x, y)
        xdotool("click", 1)
        time.sleep(SETTLE)

    def shot(self, name):
        time.sleep(SETTLE)
        return screenshot.grab(os.path.join(SHOT_DIR, name + ".png"),
                               self.window)

    def stop(self):
        """Ends a run that a failed test left behind."""
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.communicate(timeout=30)

    def close_command(self):
        return [SEND_CLOSE, str(self.window)]

    def close(self):
        subprocess.run(self.close_command(), check=True, timeout=30)
        out, err = self.proc.communicate(timeout=30)
        return self.proc.returncode, out, err


def region(png, x, y, w, h):
    """The RGB bytes of a rectangle of a screenshot (shot())."""
    return screenshot.Screen.read(png).region(x, y, w, h)
