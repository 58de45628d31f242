"""A pattern that backtracks for ever on some lines: those lines are passed
over with a warning, every other line is still searched, and nothing hangs."""

import os
import subprocess
import sys
import time
import unittest

from support import (ArchiveTest, CONSOLE, HELPER, gzip_tar, scan_args,
                     zip_of)

BAD = "a" * 40 + "!"
NO_FORK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__))), "no_fork.py")


class SlowPatterns(ArchiveTest):
    def setUp(self):
        super().setUp()
        self.put("a.zip", zip_of({"one.txt": ("aaa\n%s\naa\n" % BAD).encode(),
                                  "two.txt": ("%s\naaaa\n" % BAD).encode()}))
        self.put("b.tar.gz", gzip_tar({"t.txt": b"a\n"}))

    def timed_console(self, *args):
        start = time.monotonic()
        proc = subprocess.run([CONSOLE, *args], cwd=self.dir, env=self.env,
                              capture_output=True, timeout=5)
        self.assertLess(time.monotonic() - start, 5)
        return proc.returncode, proc.stdout.decode(), proc.stderr.decode()

    def test_search_and_replace_pass_over_the_line(self):
        warnings = ("root/a.zip!one.txt:2: pattern too complex for this "
                    "line, skipped\nroot/a.zip!two.txt:1: pattern too "
                    "complex for this line, skipped\n")
        rc, out, err = self.timed_console("archive-search", "root", "(a+)+$")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "root/a.zip!one.txt:1: aaa\n"
                         "root/a.zip!one.txt:3: aa\n"
                         "root/a.zip!two.txt:2: aaaa\n"
                         "root/b.tar.gz!t.txt:1: a\n")
        self.assertEqual(err, warnings + "-- 4 match(es) in 2 archive(s)\n")
        rc, out, err = self.timed_console("archive-replace", "root",
                                          "(a+)+$", "x", "--apply")
        self.assertEqual(rc, 0, err)
        self.assertIn("rebuilt 2 archive(s), 4 replacement(s)", out)
        self.assertTrue(err.startswith(warnings), err)

    def test_many_slow_lines_in_one_member(self):
        # After three, the member's later lines are passed over at once.
        self.put("a.zip", zip_of({"m.txt": ("ok a\n" + (BAD + "\n") * 8 +
                                            "aa\n").encode()}))
        rc, out, err = self.timed_console("archive-search", "root/a.zip",
                                          "(a+)+$")
        self.assertEqual(out, "root/a.zip!m.txt:1: ok a\n")
        self.assertEqual(err.splitlines(), [
            "root/a.zip!m.txt:2: pattern too complex for this line, skipped",
            "root/a.zip!m.txt:3: pattern too complex for this line, skipped",
            "root/a.zip!m.txt:4: pattern too complex for this line, "
            "skipped; its later lines too",
            "-- 1 match(es) in 1 archive(s)"])

    def test_without_fork_the_scan_is_bounded_the_same(self):
        # Where processes cannot be forked (as on Windows) the lines are
        # matched in a spawned process, killed and replaced when a line
        # runs over: the same answer, within the same time.
        scan = scan_args("root", "(a+)+$", "x")
        answers = []
        for runner in ([], [NO_FORK]):
            start = time.monotonic()
            answers.append(self.run_prog(
                [sys.executable, "-I", *runner, HELPER, *scan]))
            self.assertLess(time.monotonic() - start, 5)
        self.assertEqual(answers[1], answers[0])
        rc, out, err = answers[1]
        self.assertEqual(rc, 0, err)
        self.assertEqual([line for line in out.splitlines()
                          if line.startswith("ERR")], [
            "ERR\troot/a.zip!one.txt:2: pattern too complex for this line, "
            "skipped",
            "ERR\troot/a.zip!two.txt:1: pattern too complex for this line, "
            "skipped"])
        self.assertEqual(out.count("\nMATCH\t"), 4)


if __name__ == "__main__":
    unittest.main()
