"""Runs the real Python interpreter in place of the one the window starts,
and keeps a copy of what it printed.

Started as  python3 -I /dev/fd/N ARG...  by a small "python3" wrapper
placed first on PATH, it runs REAL_PYTHON with the very same arguments and
the script's descriptor N (so the real core runs), hands the output on
unchanged, and appends one JSON line
to the file TEE_LOG: {"args": [ARG...], "out": OUTPUT}, standard output and
error together as the window shows them: without the record lines (those
that begin with 0x1E) that --progress adds.
"""

import json
import os
import subprocess
import sys


def main(argv):
    script_fd = int(argv[1][len("/dev/fd/"):])
    run = subprocess.run([os.environ["REAL_PYTHON"]] + argv,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         pass_fds=(script_fd,))
    shown = b"".join(line for line in run.stdout.splitlines(keepends=True)
                     if not line.startswith(b"\x1e"))
    with open(os.environ["TEE_LOG"], "a", encoding="utf-8") as log:
        log.write(json.dumps({"args": argv[2:],
                              "out": shown.decode("utf-8", "replace")})
                  + "\n")
    sys.stdout.buffer.write(run.stdout)
    return run.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
