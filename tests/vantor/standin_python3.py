"""Stands in for the Python interpreter that runs the crateseek core.

Started as  python3 -I SCRIPT ARG...  by a small "python3" wrapper placed
first on PATH. Records every argument it was given, then prints canned
output instead of running the core:

    STANDIN_LOG       folder that gets one file per run, "run-NNN", holding
                      the arguments each followed by a NUL byte
    STANDIN_SNAPSHOT  when set, a raw RGB dump of the X screen is written
                      there first (screenshot.Screen), showing the window
                      as it stands while the core runs
    STANDIN_BYTES     print this many bytes of 100-byte lines instead
    STANDIN_SILENT    print nothing at all
    STANDIN_STATUS    the exit status of a canned run (0 when unset)
    STANDIN_STREAM    print the lines of this file instead, one at a time,
                      each flushed and followed by STANDIN_PAUSE seconds
    STANDIN_HANG      then start a child that sleeps for a minute holding
                      the output, write both process ids to the file this
                      names, and sleep for a minute too

Otherwise it prints "canned: COMMAND" and "canned line 2" on standard
output and "canned warning" on standard error.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "toolkit"))
import screenshot  # noqa: E402


def main(argv):
    folder = os.environ["STANDIN_LOG"]
    name = os.path.join(folder, "run-%03d" % len(os.listdir(folder)))
    with open(name, "xb") as log:
        log.write(b"".join(os.fsencode(a) + b"\0" for a in argv))
    snapshot = os.environ.get("STANDIN_SNAPSHOT")
    if snapshot:
        with open(snapshot, "wb") as f:
            f.write(screenshot.Screen().data)
    stream = os.environ.get("STANDIN_STREAM")
    if stream:
        pause = float(os.environ.get("STANDIN_PAUSE", "0"))
        with open(stream, "rb") as f:
            for line in f:
                sys.stdout.buffer.write(line)
                sys.stdout.flush()
                time.sleep(pause)
    hang = os.environ.get("STANDIN_HANG")
    if hang:
        child = subprocess.Popen(["sleep", "60"])
        with open(hang, "w") as f:
            f.write("%d %d\n" % (os.getpid(), child.pid))
        time.sleep(60)
    if stream or os.environ.get("STANDIN_SILENT"):
        return 0
    size = int(os.environ.get("STANDIN_BYTES", "0"))
    if size:
        line = b"x" * 99 + b"\n"
        out = sys.stdout.buffer
        for _ in range(size // 100):
            out.write(line)
        return 0
    command = argv[2] if len(argv) > 2 else ""
    print("canned: " + command)
    print("canned line 2")
    sys.stdout.flush()
    print("canned warning", file=sys.stderr)
    return int(os.environ.get("STANDIN_STATUS", "0"))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
