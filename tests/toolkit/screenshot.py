"""Screenshots for the window tests, kept in the build folder for a person
to look at, and the one reader of what the screen shows.

    import screenshot
    screenshot.grab("/path/to/build/tests/app/tab1.png")            # the screen
    screenshot.grab(path, window=screenshot.find_window("Torvane")) # one window
    screenshot.Screen().pixel(10, 20)            # the screen as it is now
    screenshot.Screen.read(path).region(0, 0, 8, 8)  # a screenshot's pixels

Uses ImageMagick's `import` and `convert` and `xdotool` on the X server
named by $DISPLAY (a private one from with_xvfb.py), each started directly
with an argument vector.
"""

import os
import subprocess
import time

TIMEOUT = 30  # seconds for one tool run


def grab(path, window="root"):
    """Saves the window (an X window id, as a number or text, or "root" for
    the whole screen) as a PNG at `path`, replacing what is there, and
    returns `path`."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    subprocess.run(["import", "-window", str(window), "png:" + path],
                   check=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    return path


def find_window(name, timeout=20.0):
    """The id of the first visible window whose name contains `name`,
    waiting up to `timeout` seconds for it to be mapped."""
    end = time.monotonic() + timeout
    while True:
        out = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", name],
            capture_output=True, text=True, timeout=TIMEOUT).stdout.split()
        if out:
            return int(out[0])
        if time.monotonic() > end:
            raise TimeoutError("no window named %r appeared" % name)
        time.sleep(0.1)


def png_size(path):
    """(width, height) from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG" % path)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


class Screen:
    """The 8-bit RGB pixels of the X screen (or of one window), read once;
    `origin` is where the coordinates that pixel(), region() and ink() take
    start on it (a window's inside, say)."""

    def __init__(self, origin=(0, 0), window="root"):
        self._take(_tool_output(["import", "-window", str(window), "-depth",
                                 "8", "ppm:-"]), origin)

    @classmethod
    def read(cls, png, origin=(0, 0)):
        """The pixels of a screenshot saved before (grab)."""
        screen = cls.__new__(cls)
        screen._take(_tool_output(["convert", png, "-depth", "8", "ppm:-"]),
                     origin)
        return screen

    def _take(self, ppm, origin):
        # A binary PPM: "P6", width, height and 255 apart by white space,
        # one white space character, then the rows.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while end < len(ppm) and not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        magic, width, height, top = fields
        self.data = ppm[pos + 1:]
        if magic != b"P6" or top != b"255":
            raise ValueError("not an 8-bit PPM")
        self.width, self.height = int(width), int(height)
        if len(self.data) != self.width * self.height * 3:
            raise ValueError("PPM data of the wrong size")
        self.origin = origin

    def pixel(self, x, y):
        """The (r, g, b) at (x, y)."""
        i = ((self.origin[1] + y) * self.width + self.origin[0] + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, x, y, w, h):
        """The RGB bytes of the rectangle, row by row."""
        x, y = self.origin[0] + x, self.origin[1] + y
        return b"".join(self.data[((y + r) * self.width + x) * 3:
                                  ((y + r) * self.width + x + w) * 3]
                        for r in range(h))

    def ink(self, x1, y1, x2, y2, colour):
        """(leftmost, rightmost) x of `colour` in the rectangle from (x1, y1)
        to (x2, y2), or None."""
        xs = [x for y in range(y1, y2) for x in range(x1, x2)
              if self.pixel(x, y) == colour]
        return (min(xs), max(xs)) if xs else None


def _tool_output(argv):
    return subprocess.run(argv, capture_output=True, check=True,
                          timeout=TIMEOUT, stdin=subprocess.DEVNULL).stdout
