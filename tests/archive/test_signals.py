"""torvane-console stopped by a signal while its archive helper runs: the
helper stops too, an archive being rewritten is finished first, and nothing
is left running or lying in the temporary directory."""

import contextlib
import fcntl
import os
import signal
import subprocess
import sys
import unittest

from support import (CONSOLE, ArchiveTest, read_bytes, read_members,
                     write_program, zip_of)

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(
    __file__))))
from process_tree import alive, descendants, wait_until  # noqa: E402


def rewriting(console, backups, path):
    """Whether the helper below `console` has made its backup (the manifest
    in the one folder `backups` gives) and holds the archive at `path` open
    again, which it does only to rewrite it."""
    folders = backups()
    if not folders or not os.path.exists(os.path.join(
            os.path.dirname(path), "..", folders[0], "manifest.tsv")):
        return False
    real = os.path.realpath(path)
    for pid in descendants(console):
        with contextlib.suppress(OSError):
            fd_dir = "/proc/%d/fd" % pid
            if any(os.readlink(os.path.join(fd_dir, n)) == real
                   for n in os.listdir(fd_dir)):
                return True
    return False


class Signals(ArchiveTest):

    def start(self, *args):
        proc = subprocess.Popen([CONSOLE] + list(args), cwd=self.dir,
                                env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.addCleanup(proc.kill)
        return proc

    def test_sigterm_during_a_scan_stops_the_helper_and_its_tools(self):
        # dravex stands in for a slow unpacker: it says it has started and
        # waits.
        started = os.path.join(self.dir, "started")
        slow = os.path.join(self.dir, "slow-dravex")
        write_program(slow, "#!/bin/sh\n: > %s\nexec sleep 60\n" % started)
        self.env["DRAVEX_BIN"] = slow
        self.put("a.zip", zip_of({"m.txt": b"foo\n"}))
        proc = self.start("archive-search", "root", "foo", "--dravex")
        self.assertTrue(wait_until(lambda: os.path.exists(started), 10))
        below = descendants(proc.pid)
        self.assertGreaterEqual(len(below), 2)  # the helper and the tool
        proc.send_signal(signal.SIGTERM)
        proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 128 + signal.SIGTERM)
        self.assertEqual(wait_until(lambda: not alive(below), 5), True)
        self.assertTmpEmpty()

    def signal_mid_apply(self, sig):
        """Starts replacing foo by bar in a.zip and b.zip, sends the console
        `sig` while the helper, with everything backed up, has begun
        rewriting a.zip and waits there for another run's lock on it, and
        lets that lock go after 0.5 s. Returns the console, whether it had
        ended by then, the processes that were below it, a.zip, b.zip and
        b.zip's bytes before."""
        a = self.put("a.zip", zip_of({"m.txt": b"foo\n"}))
        b = self.put("b.zip", zip_of({"m.txt": b"foo\n"}))
        b_before = read_bytes(b)
        with open(a, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            proc = self.start("archive-replace", "root", "foo", "bar",
                              "--apply")
            self.assertTrue(wait_until(
                lambda: rewriting(proc.pid, self.backups, a), 10))
            below = descendants(proc.pid)
            self.assertTrue(below)
            proc.send_signal(sig)
            try:
                proc.wait(timeout=0.5)
            except subprocess.TimeoutExpired:
                pass
            ended = proc.returncode is not None
        return proc, ended, below, a, b, b_before

    def test_sigterm_during_an_apply_finishes_the_archive_being_rewritten(
            self):
        proc, ended, below, a, b, b_before = self.signal_mid_apply(
            signal.SIGTERM)
        self.assertFalse(ended)
        out, err = proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 128 + signal.SIGTERM)
        self.assertIn(b"verified root/a.zip\n", out)
        self.assertIn(b"root/b.zip: not rewritten: stopped\n", err)
        self.assertEqual(read_members(a, "zip")[0], {"m.txt": b"bar\n"})
        self.assertEqual(read_bytes(b), b_before)
        self.assertEqual(sorted(os.listdir(self.root)), ["a.zip", "b.zip"])
        self.assertEqual(wait_until(lambda: not alive(below), 5), True)
        self.assertTmpEmpty()

    def test_kill_9_during_an_apply_leaves_no_helper_and_no_half_rewrite(
            self):
        proc, _, below, a, b, b_before = self.signal_mid_apply(signal.SIGKILL)
        proc.communicate(timeout=10)
        # The helper, left without its parent, stops as on SIGTERM: the
        # archive it was rewriting is whole, old or new, and nothing of it
        # is left running or lying about.
        self.assertEqual(wait_until(lambda: not alive(below), 5), True)
        self.assertIn(read_members(a, "zip")[0],
                      ({"m.txt": b"foo\n"}, {"m.txt": b"bar\n"}))
        self.assertEqual(read_bytes(b), b_before)
        self.assertEqual(sorted(os.listdir(self.root)), ["a.zip", "b.zip"])
        # What the killed console itself had made stays: its private folder
        # with the list of archives to rewrite, which it hands the helper by
        # path.
        left = os.listdir(self.tmp)
        self.assertEqual(len(left), 1, left)
        self.assertRegex(left[0], r"^torvane-\w{6}$")
        self.assertEqual(
            [n.startswith("torvane-spec-")
             for n in os.listdir(os.path.join(self.tmp, left[0]))], [True])


if __name__ == "__main__":
    unittest.main()
