"""The vantor-crateseek window on the screen, for the end-to-end tests on X11
and under Wine: its size and where its inside starts (for
screenshot.Screen), the tools run with a deadline, and waiting for a
state.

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
