"""Shared fixture for the torvane-console end-to-end tests."""

import os
import shutil
import subprocess
import tempfile
import unittest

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
        self.tmp = tempfile.mkdtemp(prefix="torvane-console-")
        self.addCleanup(self._remove_tmp)

    def _remove_tmp(self):
        # A test may leave an immutable file behind when it fails half way.
        subprocess.run(["chattr", "-R", "-i", self.tmp],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, rel):
        return os.path.join(self.tmp, rel)

    def write(self, rel, data):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)
        return p

    def read(self, rel):
        with open(self.path(rel), "rb") as f:
            return f.read()

    def run_console(self, *args, stdout=subprocess.PIPE, cwd=None):
        env = dict(os.environ, TMPDIR=self.tmp,
                   XDG_STATE_HOME=os.path.join(self.tmp, "state"))
        return subprocess.run([BIN, *args], stdout=stdout, stderr=subprocess.PIPE,
                              cwd=cwd or self.tmp, env=env, timeout=120)

    def snapshot(self, top):
        """Every file under `top` with its bytes, to prove nothing changed."""
        files = {}
        for dirpath, _, names in os.walk(top):
            for name in names:
                p = os.path.join(dirpath, name)
                with open(p, "rb") as f:
                    files[p] = f.read()
        return files

    def backup_dirs(self, cwd=None):
        return sorted(n for n in os.listdir(cwd or self.tmp)
                      if n.startswith(".torvane-backup-"))
