"""The console search and replace preview on several threads print exactly
what they print on one (TORVANE_THREADS=1): random trees and patterns, the
5,000-hit cap, unreadable files, and files that vanish or grow while the
search runs."""

import os
import random
import re
import subprocess
import threading
import unittest

from support import BIN, ConsoleCase, CAP_NOTICE

THREADS = (2, 3, 8)
WORDS = [b"alpha", b"beta", b"Alpha", b"gamma", b"al", b"pha", b"x", b""]
PATTERNS = [
    ["alpha"], ["Alpha", "-i"], ["al|ga"], ["^beta"], ["(a)l\\1"],
    ["a.p", "--no-find-regex"], ["x*"], ["pha$", "-w"], ["[bg]a+m*"],
]
NOBODY = 65534


class ParallelSearch(ConsoleCase):
    def setUp(self):
        super().setUp()
        os.chmod(self.tmp, 0o755)  # searchable by the unprivileged user below

    def random_tree(self, rng, files, max_lines):
        root = self.path("tree")
        for n in range(files):
            rel = "tree/%s/f%03d.txt" % (rng.choice(["a", "b", "a/c", "d"]), n)
            lines = []
            for _ in range(rng.randrange(max_lines)):
                words = [rng.choice(WORDS) for _ in range(rng.randrange(5))]
                lines.append(b" ".join(words) + rng.choice([b"\n", b"\r\n"]))
            data = b"".join(lines)
            if n % 13 == 4:
                data += b"\0"  # binary: skipped
            if n % 11 == 7 and lines:
                data = data.rstrip(b"\n")  # no line feed at the end
            self.write(rel, data)
        for d, _, _ in os.walk(root):
            os.chmod(d, 0o755)
        return root

    def run_search(self, threads, args, as_nobody=False):
        env = dict(os.environ, TORVANE_THREADS=str(threads), TMPDIR=self.tmp)
        extra = {"user": NOBODY} if as_nobody else {}
        r = subprocess.run([BIN, *args], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, cwd=self.tmp, env=env,
                           timeout=120, **extra)
        return r.returncode, r.stdout, r.stderr

    def assert_same_on_all_threads(self, args, as_nobody=False, status=0):
        one = self.run_search(1, args, as_nobody)
        self.assertEqual(one[0], status, one[2])
        for threads in THREADS:
            self.assertEqual(self.run_search(threads, args, as_nobody), one,
                             "%s on %d threads" % (args, threads))
        return one

    def test_random_trees_and_patterns(self):
        rng = random.Random(18)
        for _ in range(3):
            root = self.random_tree(rng, 40, 60)
            for pattern in PATTERNS:
                self.assert_same_on_all_threads(["search", root, *pattern])
            self.assert_same_on_all_threads(
                ["replace", root, "(al)(pha)", "\\2\\1"])

    def test_the_hit_cap(self):
        # 7,200 matching lines in files of uneven size: the cap falls in the
        # middle of one of them.
        rng = random.Random(5)
        for n in range(30):
            lines = rng.randrange(100, 400)
            self.write("tree/f%02d.txt" % n, b"hit\nmiss\n" * lines)
        _, out, err = self.assert_same_on_all_threads(
            ["search", self.path("tree"), "hit"])
        self.assertEqual(out.count(b"\n"), 5000)
        self.assertEqual(err, CAP_NOTICE + b"-- 5000 result(s)\n")

    def test_unreadable_files(self):
        rng = random.Random(7)
        root = self.random_tree(rng, 30, 40)
        names = sorted(os.path.join(d, f) for d, _, fs in os.walk(root)
                       for f in fs)
        for name in names[::4]:
            os.chmod(name, 0)
        as_nobody = os.geteuid() == 0  # root reads whatever the mode says
        # Each is named as not read; the run is no success.
        out = self.assert_same_on_all_threads(["search", root, "alpha"],
                                              as_nobody, status=2)[1]
        self.assertNotIn(names[0].encode() + b":", out)
        self.assertTrue(out)

    def test_files_that_vanish_or_grow(self):
        rng = random.Random(9)
        root = self.random_tree(rng, 60, 200)
        vanish = self.write("tree/b/vanish.txt", b"alpha gone\n" * 50)
        grow = self.write("tree/b/grow.txt", b"alpha grows\n")
        stop = threading.Event()

        def churn():
            # grow.txt grows by a line at a time and starts again at 100
            # lines, so the whole tree stays far below the 5,000-hit cap
            # however long the searches take.
            size = 0
            while not stop.is_set():
                try:
                    os.unlink(vanish)
                except FileNotFoundError:
                    pass
                size = size % 100 + 1
                with open(grow, "ab" if size > 1 else "wb") as f:
                    f.write(b"alpha more\nbeta\n" if size > 1
                            else b"alpha grows\n")
                with open(vanish, "wb") as f:
                    f.write(b"alpha gone\n" * 50)

        churner = threading.Thread(target=churn)
        churner.start()
        try:
            runs = {t: self.run_search(t, ["search", root, "alpha"])
                    for t in (1,) + THREADS}
        finally:
            stop.set()
            churner.join()
        moving = re.compile(rb"^.*/b/(vanish|grow)\.txt:(\d+): (.*)$")

        def split(out):
            steady, changing = [], []
            for line in out.splitlines():
                m = moving.match(line)
                (changing if m else steady).append(line)
            return steady, changing

        steady_one = split(runs[1][1])[0]
        for threads, (status, out, err) in runs.items():
            self.assertEqual(status, 0, err)
            steady, changing = split(out)
            self.assertEqual(steady, steady_one, "%d threads" % threads)
            # The moving files show one whole version each, lines ascending.
            for name in (b"vanish", b"grow"):
                numbers = [int(moving.match(l).group(2)) for l in changing
                           if b"/" + name + b"." in l]
                self.assertEqual(numbers, sorted(set(numbers)))
                if name == b"vanish":
                    self.assertIn(len(numbers), (0, 50))
                elif numbers:
                    self.assertEqual(numbers[0], 1)
            self.assertEqual(err.splitlines()[-1],
                             b"-- %d result(s)" % out.count(b"\n"))

    def test_a_bad_thread_count_warns_and_searches(self):
        self.write("t/a.txt", b"foo\n")
        for bad in ("0", "lots", "-3", "1e3"):
            env = dict(os.environ, TORVANE_THREADS=bad)
            r = subprocess.run([BIN, "search", self.path("t"), "foo"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=env, timeout=60)
            self.assertEqual(r.returncode, 0)
            self.assertEqual(r.stdout, b"%s/a.txt:1: foo\n" %
                             self.path("t").encode())
            self.assertRegex(r.stderr, (
                rb"^warning: TORVANE_THREADS=\"%s\" is not a whole number "
                rb"from 1 to 256; using \d+ thread\(s\)\n-- 1 result\(s\)\n$"
                % re.escape(bad.encode())))


if __name__ == "__main__":
    unittest.main()
