"""The extract command."""

import os
import stat
import subprocess
import unittest

from support import BIN, CrateseekTest, tar_bytes, zip_bytes


class ExtractTest(CrateseekTest):
    def setUp(self):
        super().setUp()
        self.out = os.path.join(self.dir, "out")
        os.mkdir(self.out)
        self.sentinel = self.put("sentinel.txt", b"keep me")

    def assert_sentinel(self):
        with open(self.sentinel, "rb") as fh:
            self.assertEqual(fh.read(), b"keep me")

    def test_unsafe_paths_are_refused(self):
        for member in ("../sentinel.txt", "a/../../sentinel.txt",
                       self.sentinel, "C:/sentinel.txt", "C:sentinel.txt",
                       "../out-sibling.txt"):
            with self.subTest(member=member):
                p = self.put("evil.tar", tar_bytes(
                    [(member, b"overwritten"), ("ok.txt", b"fine")]))
                proc = self.run_cs("extract", p, "--extract", self.out,
                                   "--overwrite")
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(self.warnings(proc), [
                    f"unsafe member path refused: {member}"])
                self.assert_sentinel()
                self.assertEqual(os.listdir(self.out), ["ok.txt"])
                os.remove(os.path.join(self.out, "ok.txt"))
        p = self.put("only-evil.zip", zip_bytes([("../x.txt", b"x")]))
        proc = self.run_cs("extract", p, "--extract", self.out)
        self.assertEqual(proc.returncode, 1)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x.txt")))

    def test_existing_files_and_overwrite(self):
        p = self.put("e.zip", zip_bytes([("d/a.txt", b"new Needle"),
                                         ("b.txt", b"other")]))
        target = os.path.join(self.out, "d", "a.txt")
        os.makedirs(os.path.dirname(target))
        with open(target, "wb") as fh:
            fh.write(b"old")
        proc = self.run_cs("extract", "Needle", p, "--extract", self.out)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(self.warnings(proc), [
            f"exists, skipped (use --overwrite): {target}"])
        with open(target, "rb") as fh:
            self.assertEqual(fh.read(), b"old")
        proc = self.run_cs("extract", "Needle", p, "--extract", self.out,
                           "--overwrite")
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(proc.out, f"{p}!d/a.txt: {target}\n")
        with open(target, "rb") as fh:
            self.assertEqual(fh.read(), b"new Needle")
        self.assertFalse(os.path.exists(os.path.join(self.out, "b.txt")))

    def test_symlink_in_destination_is_not_followed(self):
        link = os.path.join(self.out, "a.txt")
        os.symlink(self.sentinel, link)
        p = self.put("s.zip", zip_bytes([("a.txt", b"overwritten")]))
        proc = self.run_cs("extract", p, "--extract", self.out, "--overwrite")
        self.assertEqual(proc.returncode, 1)
        self.assert_sentinel()

    def test_without_pattern_every_member_and_nested_ones(self):
        inner = zip_bytes([("in.txt", b"inner")])
        p = self.put("all.zip", zip_bytes([("n/inner.zip", inner),
                                           ("x.dat", b"\x00bin"),
                                           ("y.txt", b"text")]))
        rc, doc = self.json_run("extract", p, "--extract", self.out,
                                "--ext", "txt", "--name-glob", "nothing")
        self.assertEqual(rc, 0)
        self.assertEqual([(h["member"], h["kind"], h["match"])
                          for h in doc["hits"]],
                         [("n/inner.zip", "extract", "extracted"),
                          ("in.txt", "extract", "extracted"),
                          ("x.dat", "extract", "extracted"),
                          ("y.txt", "extract", "extracted")])
        with open(os.path.join(self.out, "in.txt"), "rb") as fh:
            self.assertEqual(fh.read(), b"inner")
        with open(os.path.join(self.out, "n", "inner.zip"), "rb") as fh:
            self.assertEqual(fh.read(), inner)

    def test_error_members_are_never_written(self):
        p = self.put("bad.zip", b"PK\x03\x04 not really a zip")
        proc = self.run_cs("extract", p, "--extract", self.out)
        self.assertEqual(proc.returncode, 2)
        self.assertEqual(os.listdir(self.out), [])


class OverwriteTest(CrateseekTest):
    """--overwrite replaces a name with a new file; whatever stood there is
    never opened for writing."""

    def test_what_stands_there_is_replaced_not_written_through(self):
        out = os.path.join(self.dir, "out")
        os.mkdir(out)
        outside = self.put("outside.txt", b"outside, untouched")
        os.link(outside, os.path.join(out, "linked.txt"))
        os.mkfifo(os.path.join(out, "fifo.txt"))
        with open(os.path.join(out, "old.txt"), "wb") as fh:
            fh.write(b"an old and longer content")
        os.chmod(os.path.join(out, "old.txt"), 0o600)
        names = ("linked.txt", "fifo.txt", "old.txt")
        archive = self.put("a.tar", tar_bytes([(n, b"new " + n.encode())
                                               for n in names]))
        old_umask = os.umask(0o022)
        try:
            proc = subprocess.run(
                [BIN, "extract", archive, "--extract", out, "--overwrite"],
                cwd=self.dir, env=self.env, capture_output=True, timeout=5)
        finally:
            os.umask(old_umask)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        for name in names:
            with self.subTest(name=name):
                path = os.path.join(out, name)
                st = os.lstat(path)
                self.assertTrue(stat.S_ISREG(st.st_mode))
                self.assertEqual((st.st_nlink, stat.S_IMODE(st.st_mode)),
                                 (1, 0o644))
                with open(path, "rb") as fh:
                    self.assertEqual(fh.read(), b"new " + name.encode())
        with open(outside, "rb") as fh:
            self.assertEqual(fh.read(), b"outside, untouched")
        self.assertEqual(sorted(os.listdir(out)), sorted(names))


if __name__ == "__main__":
    unittest.main()
