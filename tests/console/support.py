"""Shared fixture for the torvane-console end-to-end tests."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                ".."))
from fixture import (quiet, read_bytes, run, scratch_dir,  # noqa: E402,F401
                     write_file)

BIN = os.environ.get("TORVANE_CONSOLE", "")

# What a search that reached its cap of 5000 results says before its summary.
CAP_NOTICE = (b"warning: stopped at 5000 results; files and lines after the "
              b"last one printed were not searched\n")


class ConsoleCase(unittest.TestCase):
    """Each test gets a fresh private directory, which is also the working
    directory and TMPDIR of every run of the program."""

    def setUp(self):
        if not BIN:
            self.fail("TORVANE_CONSOLE is not set")
        self.tmp = scratch_dir(self, "torvane-console-")

    def path(self, rel):
        return os.path.join(self.tmp, rel)

    def write(self, rel, data):
        return write_file(self.path(rel), data)

    def read(self, rel):
        return read_bytes(self.path(rel))

    def run_console(self, *args, stdout=subprocess.PIPE, cwd=None, **kw):
        env = dict(os.environ, TMPDIR=self.tmp,
                   XDG_STATE_HOME=os.path.join(self.tmp, "state"))
        return run([BIN, *args], stdout=stdout, cwd=cwd or self.tmp, env=env,
                   **kw)

    def snapshot(self, top):
        """Every file under `top` with its bytes, to prove nothing changed."""
        files = {}
        for dirpath, _, names in os.walk(top):
            for name in names:
                p = os.path.join(dirpath, name)
                files[p] = read_bytes(p)
        return files

    def backup_dirs(self, cwd=None):
        return sorted(n for n in os.listdir(cwd or self.tmp)
                      if n.startswith(".torvane-backup-"))
