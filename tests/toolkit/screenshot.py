"""Screenshots for the window tests, kept in the build folder for a person
to look at.

    import screenshot
    screenshot.grab("/path/to/build/tests/app/tab1.png")            # the screen
    screenshot.grab(path, window=screenshot.find_window("Torvane")) # one window

Uses ImageMagick's `import` and `xdotool` on the X server named by
$DISPLAY (a private one from with_xvfb.py). Both are started directly with
an argument vector.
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
