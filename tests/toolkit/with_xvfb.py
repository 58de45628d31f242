"""Runs a command against a private X server.

    python3 -I with_xvfb.py COMMAND [ARG...]

Starts Xvfb on a display number of its own choosing (-displayfd), so any
number of runs may go on side by side, runs COMMAND with DISPLAY set to it,
stops the server and exits with COMMAND's status. XVFB_SCREEN, when set,
is the first screen's WIDTHxHEIGHTxDEPTH (default 1280x1024x24).
"""

import os
import signal
import subprocess
import sys

SCREEN = "1280x1024x24"
# A small second screen, so that what is kept per screen can be told apart.
SECOND_SCREEN = "64x64x24"
STOP_TIMEOUT = 30  # seconds


def read_display(fd, server):
    """Reads the display number Xvfb writes once it accepts connections."""
    data = b""
    while not data.endswith(b"\n"):
        chunk = os.read(fd, 64)
        if not chunk:
            server.wait()
            raise RuntimeError(
                "Xvfb exited before it was ready (status %s)" % server.returncode)
        data += chunk
    return data.decode("ascii").strip()


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: with_xvfb.py COMMAND [ARG...]\n")
        return 2
    # Stopped from outside (a test timeout): still stop the server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    r, w = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0",
         os.environ.get("XVFB_SCREEN") or SCREEN, "-screen", "1",
         SECOND_SCREEN, "-nolisten", "tcp", "-noreset"],
        pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(w)
    try:
        number = read_display(r, server)
        env = dict(os.environ, DISPLAY=":" + number)
        return subprocess.call(argv[1:], env=env)
    finally:
        os.close(r)
        server.terminate()
        try:
            server.wait(timeout=STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
