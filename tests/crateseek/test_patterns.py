"""How patterns meet member text: flag groups, and patterns that backtrack
for ever on some lines (those lines are passed over with a warning and
nothing hangs)."""

import os
import subprocess
import sys
import time
import unittest

from support import BIN, CrateseekTest, zip_bytes

BAD = "a" * 40 + "!"
CORE = os.environ["CRATESEEK_CORE"]
NO_FORK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__))), "no_fork.py")


class FlagGroupsTest(CrateseekTest):
    def test_flag_groups_see_every_line(self):
        p = self.put("f.zip", zip_bytes([("t.txt", b"hay\nNeedle x\n"
                                                   b"x needle\nhay\n")]))
        cases = [
            (r"(?i-m:^needle)", [2]),
            (r"(?i-m:needle$)", [3]),
            (r"(?i:^needle)", [2]),
            (r"(?s:x.needle)", [3]),
            (r"(?m)^x", [3]),
            (r"(?i)^needle", [2]),
        ]
        for pattern, lines in cases:
            with self.subTest(pattern=pattern):
                rc, doc = self.json_run("search", "-e", pattern, p,
                                        "--mode", "content")
                self.assertEqual([h["line"] for h in doc["hits"]], lines)


class SlowPatternTest(CrateseekTest):
    program = [BIN]

    def timed(self, *args, env=None):
        start = time.monotonic()
        proc = subprocess.run(self.program + list(args), cwd=self.dir,
                              env=env or self.env, capture_output=True,
                              timeout=5)
        self.assertLess(time.monotonic() - start, 5)
        return proc.returncode, proc.stdout.decode(), proc.stderr.decode()

    def test_backtracking_lines_are_passed_over(self):
        a = self.put("a.zip", zip_bytes([
            ("one.txt", ("aaa\n%s\naa\n" % BAD).encode()),
            ("two.txt", ("%s\naaaa\n" % BAD).encode())]))
        b = self.put("b.zip", zip_bytes([("b.txt", b"a\n")]))
        for workers in ("1", "3"):
            with self.subTest(workers=workers):
                env = dict(self.env, TORVANE_THREADS=workers)
                rc, out, err = self.timed("search", "-e", "(a+)+$", a, b,
                                          "--mode", "content", env=env)
                self.assertEqual(rc, 0, err)
                self.assertEqual(out, f"{a}!one.txt:1:1: aaa\n"
                                      f"{a}!one.txt:3:1: aa\n"
                                      f"{a}!two.txt:2:1: aaaa\n"
                                      f"{b}!b.txt:1:1: a\n")
                self.assertEqual(err.splitlines()[:2], [
                    f"warning: {a}!one.txt:2: pattern too complex for this "
                    f"line, skipped",
                    f"warning: {a}!two.txt:1: pattern too complex for this "
                    f"line, skipped"])
                self.assertEqual(os.listdir(self.tmp), [])

    def test_inputs_after_the_results_cap_are_bounded_too(self):
        # Once the cap is reached each later input is still opened and its
        # first member searched: within the limit as well.
        a = self.put("a.zip", zip_bytes([("a.txt", b"aa\naaa\n")]))
        c = self.put("c.zip", zip_bytes([("c.txt", ("%s\n" % BAD).encode())]))
        for workers in ("1", "2"):
            with self.subTest(workers=workers):
                env = dict(self.env, TORVANE_THREADS=workers)
                rc, out, err = self.timed("search", "-e", "(a+)+$", a, c,
                                          "--max-results", "1", env=env)
                self.assertEqual(out, f"{a}!a.txt:1:1: aa\n")
                self.assertIn(f"warning: {c}!c.txt:1: pattern too complex "
                              f"for this line, skipped\n", err)

    def test_extract_picks_members_within_the_limit(self):
        a = self.put("a.zip", zip_bytes([
            ("slow.txt", ("%s\nzzz\n" % BAD).encode()),
            ("fast.txt", b"aaa\n"),
            ("none.txt", b"zzz\n")]))
        out = os.path.join(self.dir, "out")
        rc, stdout, err = self.timed("extract", "-e", "(a+)+$", a,
                                     "--extract", out, "--mode", "content")
        self.assertEqual(rc, 0, err)
        self.assertEqual(sorted(os.listdir(out)), ["fast.txt"])
        self.assertIn(f"warning: {a}!slow.txt:1: pattern too complex for "
                      f"this line, skipped\n", err)

    def test_a_backtracking_name(self):
        p = self.put("n.zip", zip_bytes([(BAD, b"x"), ("aa", b"x")]))
        rc, out, err = self.timed("search", "-e", "(a+)+$", p, "--mode",
                                  "name")
        self.assertEqual(out, f"{p}!aa: aa\n")
        self.assertIn(f"warning: {p}!{BAD}: pattern too complex for this "
                      f"name, skipped\n", err)


class SlowPatternWithoutForkTest(SlowPatternTest):
    """The same bounds where processes cannot be forked (as on Windows):
    the matching runs in a spawned process that is killed and replaced
    when a piece of it runs over."""
    program = [sys.executable, "-I", NO_FORK, CORE]


if __name__ == "__main__":
    unittest.main()
