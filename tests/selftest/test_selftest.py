"""torvane-console --selftest end to end: the check lines, the verdict, the
exit status and the files a run leaves behind."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                ".."))
from fixture import read_bytes, run, scratch_dir, write_file  # noqa: E402

LAYOUT_LINES = 25  # five window sizes, five tabs each

NAMES = (
    ["find_regex on: dot is wild",
     "find_regex off: literal dot",
     "find_regex off: literal match",
     "replace_regex on: backrefs expand",
     "replace_regex off: literal backrefs",
     "top-30 languages",
     "HTML constructs",
     "sha256 vector",
     "debounce 250ms",
     "stale generation rejected"]
    + ["layout sane tab/size"] * LAYOUT_LINES
    + ["tab2 side-by-side split",
       "tab2 stacked split small",
       "grouped multi-file counts",
       "accept selected per-match",
       "undo restores backup",
       "hash/mtime conflict guard blocks overwrite"])

# Indexes into NAMES of the checks that work on the files.
REPLACE_CHECKS = {3, 4}
GROUP_CHECKS = set(range(len(NAMES) - 4, len(NAMES)))


class SelftestCase(unittest.TestCase):
    def setUp(self):
        self.binary = os.environ["TORVANE_CONSOLE"]
        self.tmp = scratch_dir(self, "selftest-e2e-")

    def run_selftest(self, tmpdir=None):
        return run([self.binary, "--selftest"], cwd=self.tmp,
                   env=dict(os.environ, TMPDIR=tmpdir or self.tmp))

    def assert_lines(self, r, failing=()):
        lines = r.stdout.decode().split("\n")
        self.assertEqual(lines[-1], "", "output ends with a line feed")
        lines = lines[:-1]
        want = [("FAIL " if i in failing else "PASS ") + name
                for i, name in enumerate(NAMES)]
        want.append("selftest: FAILURES" if failing else "selftest: all pass")
        self.assertEqual(lines, want, r.stderr.decode())
        self.assertEqual(r.returncode, 1 if failing else 0)

    def read(self, *parts):
        return read_bytes(os.path.join(*parts))


class SelftestTest(SelftestCase):
    def test_passes_twice_in_a_row_and_leaves_only_its_backups(self):
        for run in (1, 2):
            with self.subTest(run=run):
                r = self.run_selftest()
                self.assert_lines(r)
                self.assertEqual(r.stderr, b"")

        # Two applies per run, each with its own backup directory in the
        # working directory; the run's own directory under TMPDIR (here the
        # same folder) is gone.
        backups = [n for n in os.listdir(self.tmp)
                   if n.startswith(".torvane-backup-")]
        self.assertEqual(len(backups), 4, os.listdir(self.tmp))
        for b in backups:
            self.assertTrue(
                os.path.isfile(os.path.join(self.tmp, b, "manifest.tsv")), b)
        self.assertEqual(set(os.listdir(self.tmp)) - set(backups), set())

    def test_checks_without_their_files_fail_and_the_run_goes_on(self):
        # A temporary "directory" that is a file: nothing can be prepared.
        not_a_dir = write_file(os.path.join(self.tmp, "plain-file"), b"x")
        r = self.run_selftest(tmpdir=not_a_dir)
        self.assert_lines(r, failing=REPLACE_CHECKS | GROUP_CHECKS)
        self.assertIn(b"selftest: cannot create", r.stderr)

    def test_directories_of_another_user_are_left_alone(self):
        # Someone else's "vtf-selftest" and "vtf-groups", which this run may
        # neither write nor remove: they are not this run's, so every check
        # passes and their files stay as they are.
        tmpdir = os.path.join(self.tmp, "t")
        files = {"vtf-groups/a.txt": b"foo one\nfoo two\n",
                 "vtf-groups/b.txt": b"foo theirs\n",
                 "vtf-selftest/e.txt": b"theirs@example\n"}
        for rel, data in files.items():
            write_file(os.path.join(tmpdir, rel), data, 0o666)
        as_other = {}
        if os.geteuid() == 0:
            # Root may write anything: run as another user in a shared,
            # sticky temporary directory instead.
            os.chmod(self.tmp, 0o755)
            os.chmod(tmpdir, 0o1777)
            as_other = dict(user=65534, group=65534, extra_groups=[])
        else:
            for d in ("vtf-groups", "vtf-selftest"):
                os.chmod(os.path.join(tmpdir, d), 0o555)
                self.addCleanup(os.chmod, os.path.join(tmpdir, d), 0o755)
        r = run([self.binary, "--selftest"], cwd=tmpdir,
                env=dict(os.environ, TMPDIR=tmpdir), **as_other)
        self.assert_lines(r)
        for rel, data in files.items():
            self.assertEqual(self.read(tmpdir, rel), data, rel)

    @unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
    def test_unwritable_output_is_a_failure(self):
        # Every check passes, but nobody saw the verdict.
        with open("/dev/full", "wb") as full:
            r = subprocess.run([self.binary, "--selftest"], cwd=self.tmp,
                               env=dict(os.environ, TMPDIR=self.tmp),
                               stdout=full, stderr=subprocess.PIPE,
                               timeout=120)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"cannot write standard output", r.stderr)

    def test_links_in_the_temporary_directory_are_not_followed(self):
        outside = os.path.join(self.tmp, "outside")
        os.makedirs(os.path.join(outside, "groups"))
        os.makedirs(os.path.join(outside, "one"))
        kept = write_file(os.path.join(outside, "groups", "keep.txt"),
                          b"foo must stay\n")
        tmpdir = os.path.join(self.tmp, "t")
        os.mkdir(tmpdir)
        os.symlink(os.path.join(outside, "groups"),
                   os.path.join(tmpdir, "vtf-groups"))
        os.symlink(os.path.join(outside, "one"),
                   os.path.join(tmpdir, "vtf-selftest"))

        r = self.run_selftest(tmpdir=tmpdir)
        # The run works in a directory of its own: the links are not its.
        self.assert_lines(r)
        self.assertEqual(os.listdir(os.path.join(outside, "one")), [])
        self.assertEqual(os.listdir(os.path.join(outside, "groups")),
                         ["keep.txt"])
        self.assertEqual(self.read(kept), b"foo must stay\n")
        for name in ("vtf-groups", "vtf-selftest"):
            self.assertTrue(os.path.islink(os.path.join(tmpdir, name)))


if __name__ == "__main__":
    unittest.main()
