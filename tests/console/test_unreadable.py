"""torvane-console search of what it cannot read says so and is no success."""

import os
import pwd
import subprocess
import unittest

from support import BIN, ConsoleCase


class Unreadable(ConsoleCase):
    def run_as_reader(self, *args):
        # Root reads whatever the mode says; the test reads as nobody then.
        extra = {}
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            extra = {"user": nobody.pw_uid, "group": nobody.pw_gid,
                     "extra_groups": []}
            os.chmod(self.tmp, 0o755)
        return subprocess.run([BIN, *args], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, cwd="/",
                              env=dict(os.environ, TMPDIR=self.tmp),
                              timeout=60, **extra)

    def test_unreadable_file_or_directory(self):
        good = self.write("tree/a.txt", b"alpha\n")
        locked = self.write("tree/b.txt", b"alpha\n")
        os.chmod(locked, 0)
        closed = self.path("closed")
        os.mkdir(closed)
        self.write("closed/c.txt", b"alpha\n")
        os.chmod(closed, 0)
        cases = [
            # (root, standard output, the warning)
            (self.path("tree"), good + ":1: alpha\n",
             "warning: %s: cannot be read\n" % locked),
            (locked, "", "warning: %s: cannot be read\n" % locked),
            (closed, "", "warning: %s: cannot be read\n" % closed),
        ]
        for root, out, warning in cases:
            with self.subTest(root=root):
                proc = self.run_as_reader("search", root, "alpha")
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertEqual(proc.stdout.decode(), out)
                self.assertIn(warning, proc.stderr.decode())
        os.chmod(locked, 0o644)
        proc = self.run_as_reader("search", self.path("tree"), "alpha")
        self.assertEqual(proc.returncode, 0, proc.stderr)


if __name__ == "__main__":
    unittest.main()
