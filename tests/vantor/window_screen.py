"""The vantor-crateseek window read back from the screen, for the end-to-end
tests on X11 and under Wine: the tools run with a deadline, waiting for a
state, and one raw RGB grab of the screen read in window coordinates.

DISPLAY names a private server (with_xvfb.py)."""

import subprocess
import time

TIMEOUT = 30  # seconds

W, H = 1280, 800  # the window's default size
ORIGIN = (61, 61)  # its inside on an X11 screen: at 60,60 behind a border


def run(args):
    return subprocess.run(args, capture_output=True, text=True,
                          timeout=TIMEOUT, stdin=subprocess.DEVNULL)


def wait_for(predicate, what):
    end = time.monotonic() + TIMEOUT
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class Screen:
    """One raw RGB grab of the whole screen; `origin` is where the window's
    inside starts on it."""

    def __init__(self, origin=ORIGIN):
        out = subprocess.run(
            ["import", "-window", "root", "-depth", "8", "rgb:-"],
            capture_output=True, check=True, timeout=TIMEOUT).stdout
        geometry = run(["xdpyinfo"]).stdout.split("dimensions:")[1].split()[0]
        self.width, self.height = map(int, geometry.split("x"))
        assert len(out) == self.width * self.height * 3
        self.data = out
        self.origin = origin

    def pixel(self, x, y):
        """The pixel at window coordinates (x, y)."""
        i = ((self.origin[1] + y) * self.width + self.origin[0] + x) * 3
        return tuple(self.data[i:i + 3])

    def ink(self, x1, y1, x2, y2, colour):
        """(leftmost, rightmost) x of `colour` in the rectangle, or None."""
        xs = [x for y in range(y1, y2) for x in range(x1, x2)
              if self.pixel(x, y) == colour]
        return (min(xs), max(xs)) if xs else None
