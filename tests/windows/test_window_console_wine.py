"""The window program's console switches under Wine.

torvane.exe is linked for the GUI subsystem, so Windows gives it no console
of its own; --version, --help, --selftest and --cli must still print where
it was started from, with their exit statuses. Three ways of starting it:
through pipes (the starter's handles, which the program keeps); from cmd on
a console; and with no standard handles at all, as a desktop shortcut
starts a program, from a console program (no_handles.exe), so that the
program has to find its parent's console itself. The console is Wine's, on
a pseudo-terminal here. With no console anywhere nothing is printed.
"""

import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import termios
import time
import unittest

from wine_support import scratch_dir, write_tree

TORVANE = os.environ["TORVANE_EXE"]
NO_HANDLES = os.environ["NO_HANDLES_EXE"]
VERSION = os.environ["TORVANE_VERSION"]
TIMEOUT = 120  # seconds for one run

USAGE_FIRST = "Torvane " + VERSION + "\n"
USAGE_LAST = "See the manual page torvane(1) for the whole of it.\n"

# args -> (status, what standard output holds, what standard error holds)
SWITCHES = [
    (["--version"], 0, "torvane " + VERSION + "\n", ""),
    (["--help"], 0, USAGE_FIRST, ""),
    (["--selftest"], 0, "selftest: all pass\n", ""),
    (["--cli", "search", "a.txt", "needle"], 0, "needle here", "1 result(s)"),
    (["--cli", "replace", "a.txt", "needle", "pin"], 0, "+ pin here",
     "1 replacement(s)"),
    (["--cli", "bogus", ".", "x"], 2, "", "unknown --cli command bogus\n"),
    (["--cli", "search"], 2, "",
     "usage: --cli search|replace ROOT PATTERN [REPL] [flags]\n"),
]

# Wine's console draws on the terminal with escape sequences, and may move
# the cursor right instead of writing spaces.
ESCAPE = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])")


def terminal_text(raw):
    def replace(m):
        if m.group(2) == b"C":
            return b" " * int(m.group(1) or b"1")
        return b""
    return ESCAPE.sub(replace, raw).replace(b"\r", b"").decode()


def subsystem(exe):
    """The PE header's subsystem field: 2 for GUI, 3 for console."""
    with open(exe, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0"
    return struct.unpack_from("<H", data, pe + 24 + 68)[0]


class WindowProgramConsole(unittest.TestCase):
    def setUp(self):
        self.tmp = write_tree(scratch_dir(self, "torvane-wine-console-"), {
            "a.txt": "needle here\nnothing\n",
            "d\u00e9j\u00e0/b.txt": "a needle\n",
        })

    def on_pipes(self, *cmd):
        r = subprocess.run(["wine", *cmd], cwd=self.tmp,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=TIMEOUT)
        return r.returncode, r.stdout.decode(), r.stderr.decode()

    def on_console(self, *cmd):
        """Runs `wine CMD...` on a wide pseudo-terminal; returns its status
        and what appeared on the terminal."""
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", 200, 250, 0, 0))
        proc = subprocess.Popen(["wine", *cmd], cwd=self.tmp, stdin=slave,
                                stdout=slave, stderr=slave)
        os.close(slave)
        raw = b""
        end = time.monotonic() + TIMEOUT
        try:
            while time.monotonic() < end:
                ready, _, _ = select.select([master], [], [], 0.5)
                if ready:
                    try:
                        chunk = os.read(master, 65536)
                    except OSError:  # the terminal's last writer is gone
                        break
                    if not chunk:
                        break
                    raw += chunk
                elif proc.poll() is not None:
                    break
            status = proc.wait(timeout=TIMEOUT)
        finally:
            os.close(master)
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return status, terminal_text(raw)

    def test_the_program_is_a_window_program(self):
        self.assertEqual(subsystem(TORVANE), 2)

    def test_switches_print_to_pipes(self):
        for args, status, out, err in SWITCHES:
            with self.subTest(args=args):
                got = self.on_pipes(TORVANE, *args)
                self.assertEqual(got[0], status, got)
                self.assertIn(out, got[1])
                self.assertIn(err, got[2])
        _, usage, _ = self.on_pipes(TORVANE, "--help")
        self.assertTrue(usage.startswith(USAGE_FIRST), usage)
        # The window's keys follow the usage.
        self.assertIn(USAGE_LAST + "Keys in the window:\n", usage)
        self.assertIn("--tab 1..5", usage)

    def test_switches_print_to_the_console_they_were_started_from(self):
        # The four switches and an error, each way.
        cases = [c for c in SWITCHES if c[0][:2] != ["--cli", "replace"]
                 and c[0] != ["--cli", "search"]]
        for how in (["cmd", "/c", TORVANE], [NO_HANDLES, TORVANE]):
            for args, status, out, err in cases:
                with self.subTest(how=how[0], args=args):
                    got, shown = self.on_console(*how, *args)
                    self.assertEqual(got, status, shown)
                    self.assertIn(out, shown)
                    self.assertIn(err, shown)
        # The whole usage text, as through a pipe.
        _, usage, _ = self.on_pipes(TORVANE, "--help")
        _, shown = self.on_console(NO_HANDLES, TORVANE, "--help")
        self.assertIn(usage, shown)

    def test_a_root_that_is_not_ascii(self):
        status, out, err = self.on_pipes(TORVANE, "--cli", "search",
                                         "d\u00e9j\u00e0", "needle")
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "d\u00e9j\u00e0\\b.txt:1: a needle\n")
        self.assertEqual(err, "-- 1 result(s)\n")

    def test_with_no_console_anywhere_nothing_is_printed(self):
        status, out, err = self.on_pipes(NO_HANDLES, TORVANE, "--version")
        self.assertEqual((out, err), ("", ""))
        # Standard output could not be written, and the status says so.
        self.assertEqual(status, 1)
        status, _, _ = self.on_pipes(NO_HANDLES, TORVANE, "--cli", "bogus",
                                     ".", "x")
        self.assertEqual(status, 2)


if __name__ == "__main__":
    unittest.main()
