"""The walk of a tree of many directories on several threads: search and
replace print exactly what they print on one (TORVANE_THREADS=1), with
directories that cannot be read, hidden and skipped directories, linked
directories and files, and the 5,000-hit cap falling part way through."""

import os
import random
import subprocess
import unittest

from support import BIN, ConsoleCase, CAP_NOTICE

THREADS = (2, 8, 32)
NOBODY = 65534


class ParallelWalk(ConsoleCase):
    def setUp(self):
        super().setUp()
        os.chmod(self.tmp, 0o755)  # searchable by the unprivileged user below

    def deep_tree(self, rng, hits_per_file):
        """About 200 directories four levels deep, each with a few files of
        `hits_per_file` matching lines; returns the root."""
        root = self.path("tree")
        names = ["a", "b", "B", "a-b", "a.b", "z", ".hid", "build", "c"]
        dirs = [root]
        os.makedirs(root)
        level = [root]
        for _ in range(4):
            nxt = []
            for d in level:
                for name in rng.sample(names, rng.randrange(3, 5)):
                    sub = os.path.join(d, name)
                    os.makedirs(sub, exist_ok=True)
                    nxt.append(sub)
            dirs += nxt
            level = nxt
        for n, d in enumerate(dirs):
            for f in range(rng.randrange(1 if d == root else 0, 4)):
                with open(os.path.join(d, "f%d-%d.txt" % (f, n)), "wb") as out:
                    out.write(b"alpha %d\nbeta\n" % n * hits_per_file)
        os.symlink(dirs[3], os.path.join(root, "linked-dir"))
        os.symlink(os.path.join(dirs[0], "f0-0.txt"),
                   os.path.join(root, "linked-file.txt"))
        for d in dirs:
            os.chmod(d, 0o755)
        # Some directories below the second level cannot be read; the walk
        # passes over them.
        deep = [d for d in dirs if d.count(os.sep) - root.count(os.sep) > 2]
        for d in rng.sample(deep, 12):
            os.chmod(d, 0)
        return root

    def run_console(self, threads, args):
        env = dict(os.environ, TORVANE_THREADS=str(threads), TMPDIR=self.tmp)
        # Root reads a directory whatever its mode says.
        extra = {"user": NOBODY} if os.geteuid() == 0 else {}
        r = subprocess.run([BIN, *args], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, cwd=self.tmp, env=env,
                           timeout=120, **extra)
        return r.returncode, r.stdout, r.stderr

    def assert_same_on_all_threads(self, args):
        one = self.run_console(1, args)
        self.assertEqual(one[0], 0, one[2])
        for threads in THREADS:
            self.assertEqual(self.run_console(threads, args), one,
                             "%s on %d threads" % (args, threads))
        return one

    def test_a_deep_tree(self):
        root = self.deep_tree(random.Random(3), 2)
        _, out, err = self.assert_same_on_all_threads(["search", root, "alpha"])
        self.assertTrue(out)
        self.assertNotIn(b"/.hid/", out)
        self.assertNotIn(b"/build/", out)
        self.assertNotIn(b"/linked-dir/", out)
        self.assertIn(b"/linked-file.txt:1: alpha", out)
        self.assertLess(out.count(b"\n"), 5000, err)
        self.assert_same_on_all_threads(["replace", root, "alpha", "omega"])

    def test_the_hit_cap_falls_part_way_through_the_walk(self):
        root = self.deep_tree(random.Random(4), 100)
        _, out, err = self.assert_same_on_all_threads(["search", root, "alpha"])
        self.assertEqual(out.count(b"\n"), 5000)
        self.assertEqual(err, CAP_NOTICE + b"-- 5000 result(s)\n")


if __name__ == "__main__":
    unittest.main()
