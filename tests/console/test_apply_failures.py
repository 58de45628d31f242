"""torvane-console replace --apply when backing up or writing fails.

Each fault is made real: an immutable file (refused even to root), a
read-only bind mount, or a tiny tmpfs that fills up. A test that cannot set
its fault up here (no root, no mount rights) is reported as skipped."""

import os

from support import ConsoleCase, quiet


class ApplyFailureTest(ConsoleCase):
    def make_immutable(self, path):
        if os.geteuid() != 0 or not quiet("chattr", "+i", path):
            self.skipTest("needs root and a filesystem with the immutable flag")
        self.addCleanup(quiet, "chattr", "-i", path)

    def mount(self, *args):
        target = args[-1]
        os.makedirs(target, exist_ok=True)
        if os.geteuid() != 0 or not quiet("mount", *args):
            self.skipTest("needs root and the right to mount")
        self.addCleanup(quiet, "umount", "-l", target)

    def tiny_tmpfs(self, rel):
        self.mount("-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", self.path(rel))

    def apply(self, root, find, repl, cwd=None):
        return self.run_console("replace", root, find, repl, "--apply", cwd=cwd)

    def backup_of(self, r, cwd=None):
        last = r.stdout.splitlines()[-1]
        self.assertTrue(last.startswith(b"backup: "), r.stdout)
        return os.path.join(cwd or self.tmp, last[len(b"backup: "):].decode())

    def test_file_that_cannot_be_opened_for_writing_is_left_and_reported(self):
        locked = self.write("t/a.txt", b"foo\n")
        other = self.write("t/b.txt", b"foo\n")
        self.make_immutable(locked)
        r = self.apply(self.path("t"), "foo", "bar")
        self.assertEqual(r.returncode, 1)
        self.assertIn(f"error: {locked}: cannot write it".encode(), r.stderr)
        self.assertIn(b"Operation not permitted", r.stderr)
        self.assertEqual(self.read("t/a.txt"), b"foo\n")
        self.assertEqual(self.read("t/b.txt"), b"bar\n")  # the run went on
        backup = self.backup_of(r)
        # Every line is on disk before the first write, so it cannot tell
        # how the write went; standard error does.
        with open(os.path.join(backup, "manifest.txt"), "rb") as f:
            self.assertEqual(f.read(), f"{locked} 1\n{other} 1\n".encode())

    def test_read_only_mount_is_reported_and_unchanged(self):
        self.write("src/a.txt", b"foo\n")
        self.mount("--bind", self.path("src"), self.path("ro"))
        if not quiet("mount", "-o", "remount,bind,ro", self.path("ro")):
            self.skipTest("cannot make the bind mount read-only")
        r = self.apply(self.path("ro"), "foo", "bar")
        self.assertEqual(r.returncode, 1)
        self.assertIn(f"{self.path('ro/a.txt')}: cannot write it".encode(), r.stderr)
        self.assertIn(b"Read-only file system", r.stderr)
        self.assertEqual(self.read("src/a.txt"), b"foo\n")

    def test_write_that_runs_out_of_space_is_restored_from_the_copy(self):
        self.tiny_tmpfs("t/small")
        old = b"a\n" * 20000  # 40 KB; the new content is 100 KB
        small = self.write("t/small/grow.txt", old)
        self.write("t/z.txt", b"a\n")
        r = self.apply(self.path("t"), "a", "aaaa")
        self.assertEqual(r.returncode, 1)
        self.assertIn(f"error: {small}: cannot write it".encode(), r.stderr)
        self.assertIn(b"No space left on device", r.stderr)
        self.assertIn(b"restored from", r.stderr)
        self.assertEqual(self.read("t/small/grow.txt"), old)
        self.assertEqual(self.read("t/z.txt"), b"aaaa\n")
        backup = self.backup_of(r)
        with open(os.path.join(backup, "grow.txt"), "rb") as f:
            self.assertEqual(f.read(), old)

    def test_file_whose_copy_cannot_be_made_is_not_overwritten(self):
        self.tiny_tmpfs("work")
        big_old = b"foo\n" + b"x" * 200000 + b"\n"
        self.write("t/a-big.txt", big_old)
        self.write("t/b-small.txt", b"foo\n")
        r = self.apply(self.path("t"), "foo", "bar", cwd=self.path("work"))
        self.assertEqual(r.returncode, 1)
        self.assertIn(f"error: {self.path('t/a-big.txt')}: cannot make the backup copy".encode(),
                      r.stderr)
        self.assertEqual(self.read("t/a-big.txt"), big_old)
        self.assertEqual(self.read("t/b-small.txt"), b"bar\n")
        backup = self.backup_of(r, cwd=self.path("work"))
        self.assertEqual(sorted(os.listdir(backup)),
                         ["b-small.txt", "manifest.tsv", "manifest.txt", "root.txt"])

    def test_no_backup_directory_means_nothing_is_written(self):
        self.write("t/a.txt", b"foo\n")
        os.mkdir(self.path("work"))
        self.make_immutable(self.path("work"))
        r = self.apply(self.path("t"), "foo", "bar", cwd=self.path("work"))
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"error: cannot create backup directory", r.stderr)
        self.assertNotIn(b"backup: ", r.stdout)
        self.assertEqual(self.read("t/a.txt"), b"foo\n")
