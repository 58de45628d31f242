"""crateseek killed while its workers run: kill -9 or SIGTERM of the core
or of the launcher leaves no process and no folder behind within 5 s.

The workers are kept busy by a morvy stand-in that notes that it started
and waits."""

import os
import signal
import subprocess
import sys
import unittest

from support import BIN, CrateseekTest, write_program

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(
    __file__))))
from process_tree import (alive, children, descendants,  # noqa: E402
                          wait_until)

WORKERS = 3


class Kill(CrateseekTest):

    def start(self):
        started = os.path.join(self.dir, "started")
        os.mkdir(started)
        slow = write_program(os.path.join(self.dir, "bin", "morvy"),
                             "#!/bin/sh\n: > %s/$$\nexec sleep 60\n"
                             % started)
        paths = [self.put("in%d.morvy" % i, b"MORVY-STANDIN\n")
                 for i in range(2 * WORKERS)]
        env = dict(self.env, MORVY_BIN=slow, TORVANE_THREADS=str(WORKERS))
        proc = subprocess.Popen([BIN, "search", "foo"] + paths, cwd=self.dir,
                                env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(proc.wait)
        self.addCleanup(proc.kill)
        self.assertTrue(wait_until(
            lambda: len(os.listdir(started)) >= WORKERS, 20))
        cores = children(proc.pid)
        self.assertEqual(len(cores), 1)
        return proc, cores.pop()

    def assertNothingLeft(self, proc, below):
        left = wait_until(lambda: not alive(below | {proc.pid}) and
                          not os.listdir(self.tmp), 5)
        self.assertTrue(left, (alive(below | {proc.pid}),
                               os.listdir(self.tmp)))

    def test_kill_of_the_core_or_the_launcher_leaves_nothing(self):
        for whom in ("core", "launcher"):
            for sig in (signal.SIGKILL, signal.SIGTERM):
                with self.subTest(whom=whom, signal=sig.name):
                    self.setUp()
                    proc, core = self.start()
                    below = descendants(proc.pid)
                    self.assertGreaterEqual(len(below), 1 + 2 * WORKERS)
                    os.kill(core if whom == "core" else proc.pid, sig)
                    self.assertNothingLeft(proc, below)
                    proc.wait(timeout=5)
                    if whom == "core" and sig == signal.SIGTERM:
                        # Ended as by an interrupt, through its own end.
                        self.assertEqual(proc.returncode, 128 + sig)


if __name__ == "__main__":
    unittest.main()
