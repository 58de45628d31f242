"""Accepting through the helper: conflicts, selection and backups."""

import contextlib
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tarfile
import time
import unittest

from support import (HELPER, ArchiveTest, gzip_tar, read_bytes, read_members,
                     scan_args, tar_bytes, zip_of)


class Accept(ArchiveTest):

    def test_conflict_when_touched_between_scan_and_apply(self):
        a = self.put("a.zip", zip_of({"m.txt": b"foo\n"}))
        b = self.put("b.tar", tar_bytes(""))
        rc, scan, err = self.helper(*scan_args("root", "foo", "bar"))
        accept = self.scan_to_accept_list(scan)
        cases = [
            ("time moved", lambda: os.utime(a, ns=(5, 5))),
            ("content changed", lambda: self.put(
                "a.zip", zip_of({"m.txt": b"foo!\n"}))),
        ]
        for what, touch in cases:
            with self.subTest(what=what):
                touch()
                changed = read_bytes(a)
                for n in self.backups():
                    shutil.rmtree(os.path.join(self.dir, n))
                shutil.copy2(b, b + ".orig")
                rc, out, err = self.helper("gui-apply", accept)
                lines = out.splitlines()
                self.assertEqual(lines[1], "CONFLICT\troot/a.zip")
                self.assertEqual(lines[2], "VERIFIED\troot/b.tar")
                self.assertTrue(lines[0].startswith("REPORT\t1\t2\t"))
                self.assertEqual(read_bytes(a), changed)
                os.replace(b + ".orig", b)

        # With nothing else to do, everything conflicted.
        os.utime(b, ns=(7, 7))
        rc, out, err = self.helper("gui-apply", accept)
        self.assertEqual(out, "REPORT\t0\t0\t\nCONFLICT\troot/a.zip\n"
                         "CONFLICT\troot/b.tar\n"
                         "ERR\tall selected archives conflicted\n")

    def test_selection_and_nothing_to_accept(self):
        self.put("a.zip", zip_of({"m.txt": b"foo\nfoo\n", "n.txt": b"foo\n"}))
        deselect_n = ("MEMBER\tn.txt\t1", "MEMBER\tn.txt\t0")
        cases = [
            # Selected only: the deselected member and the left-out line
            # stay as they are.
            ("bar", "1", [deselect_n, ("LINE\t2\t1\tbar\n", "")],
             b"bar\nfoo\n"),
            # Without a SELECTED_ONLY record only selected members change.
            ("baz", "", [deselect_n], b"bar\nbaz\n"),
        ]
        for template, selected_only, edits, want in cases:
            with self.subTest(selected_only=selected_only):
                rc, scan, err = self.helper(*scan_args("root", "foo",
                                                       template))
                accept = self.scan_to_accept_list(scan, selected_only)
                text = read_bytes(accept).decode()
                if not selected_only:
                    text = text.replace("SELECTED_ONLY\t\n", "")
                for old, replacement in edits:
                    text = text.replace(old, replacement)
                with open(accept, "w") as f:
                    f.write(text)
                rc, out, err = self.helper("gui-apply", accept)
                self.assertTrue(out.startswith("REPORT\t1\t1\t"), out)
                data, _ = read_members(os.path.join(self.root, "a.zip"),
                                       "zip")
                self.assertEqual(data, {"m.txt": want, "n.txt": b"foo\n"})

        with open(accept, "w") as f:
            f.write("SELECTED_ONLY\t0\n")
        rc, out, err = self.helper("gui-apply", accept)
        self.assertEqual(out, "REPORT\t0\t0\t\n"
                         "ERR\tnothing selected to accept\n")

    def test_listed_member_left_unchanged(self):
        # One member's listed line already has its new text; the member is
        # carried over as it is while the other one changes.
        for name, make in (("a.tar.gz", gzip_tar), ("a.zip", zip_of)):
            with self.subTest(fmt=name):
                path = self.put(name, make({"m1.txt": b"foo\n",
                                            "m2.txt": b"keep\n"}))
                st = os.stat(path)
                accept = os.path.join(self.dir, "accept.tsv")
                with open(accept, "w") as f:
                    f.write("SELECTED_ONLY\t0\nROOT\troot\n"
                            "ARCHIVE\troot/%s\t%s\t%d\n"
                            "MEMBER\tm1.txt\t1\nLINE\t1\t1\tbar\n"
                            "MEMBER\tm2.txt\t1\nLINE\t1\t1\tkeep\n"
                            % (name, hashlib.sha256(read_bytes(path))
                               .hexdigest(), st.st_mtime_ns))
                rc, out, err = self.helper("gui-apply", accept)
                self.assertTrue(out.startswith("REPORT\t1\t1\t"), out)
                fmt = "zip" if name.endswith("zip") else "tar.gz"
                self.assertEqual(read_members(path, fmt)[0],
                                 {"m1.txt": b"bar\n", "m2.txt": b"keep\n"})

    @unittest.skipUnless(shutil.which("tar"), "needs GNU tar")
    def test_sparse_tar_member(self):
        # The sparse entry, unchanged, stays sparse while another member
        # changes.
        src = os.path.join(self.dir, "src")
        os.mkdir(src)
        with open(os.path.join(src, "a.txt"), "wb") as f:
            f.write(b"foo\n")
        hole = b"\0" * (1 << 20) + b"tail"
        with open(os.path.join(src, "big.dat"), "wb") as f:
            f.seek(1 << 20)
            f.write(b"tail")
        for flags in (["--format=gnu"],
                      ["--format=posix", "--sparse-version=1.0"]):
            with self.subTest(flags=flags):
                path = os.path.join(self.root, "s.tar")
                subprocess.run(["tar"] + flags + ["-cSf", path, "a.txt",
                               "big.dat"], cwd=src, check=True)
                rc, out, err = self.console("archive-replace", "root", "foo",
                                            "bar", "--apply")
                self.assertIn("verified root/s.tar\n", out, err)
                with tarfile.open(path) as t:
                    self.assertEqual([i.sparse is None for i in t],
                                     [True, False])
                self.assertEqual(read_members(path, "tar")[0],
                                 {"a.txt": b"bar\n", "big.dat": hole})

    def test_only_archives_within_the_root_are_rewritten(self):
        # Checked on the file opened at accept time: an archive swapped for
        # a link to an identical one outside after the scan, an archive
        # scanned under a link that leads outside, and a list that names no
        # root are all refused and left as they are.
        inside = self.put("a.zip", zip_of({"m.txt": b"foo\n"}))
        outside = os.path.join(self.dir, "o")
        os.mkdir(outside)
        rc, scan, err = self.helper(*scan_args("root", "foo", "bar"))
        accept = self.scan_to_accept_list(scan)
        twin = os.path.join(outside, "a.zip")
        shutil.copy2(inside, twin)
        os.unlink(inside)
        os.symlink(twin, inside)
        before = read_bytes(twin)
        rc, out, err = self.helper("gui-apply", accept)
        self.assertEqual(out, "REPORT\t0\t0\t\n"
                         "ERR\troot/a.zip: refused: outside the root "
                         "through a link\n"
                         "ERR\tnothing selected to accept\n")
        self.assertEqual(read_bytes(twin), before)

        # The root itself a link: what lies below its real path is within.
        os.symlink("root", os.path.join(self.dir, "via"))
        os.unlink(inside)
        shutil.copy2(twin, inside)
        rc, scan, err = self.helper(*scan_args("via", "foo", "bar"))
        rc, out, err = self.helper(
            "gui-apply", self.scan_to_accept_list(scan, root="via"))
        self.assertTrue(out.startswith("REPORT\t1\t1\t"), out)

        rc, scan, err = self.helper(*scan_args("root", "bar", "baz"))
        accept = self.scan_to_accept_list(scan)
        with open(accept) as f:
            text = f.read().replace("ROOT\troot\n", "")
        with open(accept, "w") as f:
            f.write(text)
        before = read_bytes(inside)
        rc, out, err = self.helper("gui-apply", accept)
        self.assertIn("ERR\troot/a.zip: refused: the accept list names no "
                      "root\n", out)
        self.assertEqual(read_bytes(inside), before)
        self.assertEqual(len(self.backups()), 1)

    def test_failed_backup_copy_is_removed_and_refuses_its_archive(self):
        # A file size limit stops the copy part way: the partial copy, only
        # ever readable by its owner, goes, and the archive stays as it was.
        import resource
        big = self.put("big.tar", tar_bytes(""))
        with open(big, "ab") as f:
            f.write(b"\0" * (256 << 10))
        small = self.put("small.zip", zip_of({"m.txt": b"foo\n"}))
        os.chmod(small, 0o640)
        originals = {p: read_bytes(p) for p in (big, small)}
        rc, scan, err = self.helper(*scan_args("root", "foo", "bar"))
        accept = self.scan_to_accept_list(scan)
        seen = set()

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 << 10, 64 << 10))

        proc = subprocess.Popen(
            [sys.executable, "-I", "-u", HELPER, "gui-apply", accept],
            cwd=self.dir, env=self.env, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, preexec_fn=limit)
        # While it copies, whatever copy there is has mode 0600.
        while proc.poll() is None:
            for b in self.backups():
                folder = os.path.join(self.dir, b)
                with contextlib.suppress(OSError):
                    seen.add(stat.S_IMODE(os.stat(folder).st_mode))
                    for n in os.listdir(folder):
                        if n != "manifest.tsv":
                            seen.add(stat.S_IMODE(
                                os.stat(os.path.join(folder, n)).st_mode))
        out = proc.stdout.read().decode()
        proc.wait()
        self.assertIn("ERR\troot/big.tar: backup copy failed: File too "
                      "large; not rewritten\n", out)
        self.assertIn("VERIFIED\troot/small.zip\n", out)
        self.assertEqual(read_bytes(big), originals[big])
        backup = os.path.join(self.dir, self.backups()[0])
        self.assertEqual(sorted(os.listdir(backup)),
                         ["1-small.zip", "manifest.tsv"])
        self.assertEqual(stat.S_IMODE(os.stat(backup).st_mode), 0o700)
        # The copy that stayed has the archive's own mode once whole.
        self.assertEqual(
            stat.S_IMODE(os.stat(os.path.join(backup, "1-small.zip")).st_mode),
            stat.S_IMODE(os.stat(small).st_mode))
        self.assertTrue(seen <= {0o600, 0o700, 0o640}, seen)

    def test_a_run_waits_for_the_lock_and_then_sees_the_change(self):
        # Another run holds the archive's lock and changes it meanwhile:
        # this one waits, then finds it changed and leaves it alone.
        import fcntl
        path = self.put("a.zip", zip_of({"m.txt": b"foo\n"}))
        rc, scan, err = self.helper(*scan_args("root", "foo", "bar"))
        accept = self.scan_to_accept_list(scan)
        with open(path, "r+b") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            proc = subprocess.Popen(
                [sys.executable, "-I", "-u", HELPER, "gui-apply", accept],
                cwd=self.dir, env=self.env, stdout=subprocess.PIPE)
            # Backed up, then waiting for the lock, not rewriting.
            deadline = time.monotonic() + 10
            while not self.backups() and time.monotonic() < deadline:
                time.sleep(0.05)
            time.sleep(0.5)
            self.assertIsNone(proc.poll())
            changed = zip_of({"m.txt": b"foo and more\n"})
            held.seek(0)
            held.write(changed)
            held.truncate()
            held.flush()
        out = proc.communicate(timeout=10)[0].decode()
        self.assertEqual(out, "REPORT\t0\t0\t%s\nCONFLICT\troot/a.zip\n"
                         % self.backups()[0])
        self.assertEqual(read_bytes(path), changed)

    def test_backup_names_in_the_same_second(self):
        self.put("a.zip", zip_of({"m.txt": b"foo\n"}))
        # Whatever second the accept falls in, its name is taken.
        now = time.time()
        for d in range(4):
            os.mkdir(os.path.join(self.dir, ".torvane-backup-" + time.strftime(
                "%Y%m%d-%H%M%S", time.localtime(now + d))))
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        made = [n for n in self.backups()
                if os.listdir(os.path.join(self.dir, n))]
        self.assertEqual(len(made), 1, out)
        self.assertTrue(made[0].endswith("-2"), made)
        self.assertIn("backup %s\n" % made[0], out)

    def test_usage_of_the_helper(self):
        for args in ([], ["gui-scan", "root"], ["nonsense", "x"]):
            with self.subTest(args=args):
                rc, out, err = self.helper(*args)
                self.assertEqual((rc, out), (2, ""))
                self.assertIn("gui-scan", err)


if __name__ == "__main__":
    unittest.main()
