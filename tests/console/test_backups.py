"""torvane-console: where an apply's backup goes (--backup-dir)."""

import hashlib
import os
import re
import resource
import signal
import subprocess
import time
import unittest

from support import ConsoleCase, read_bytes, scratch_dir


class BackupDirTest(ConsoleCase):
    def setUp(self):
        super().setUp()
        self.a = self.write("t/a.txt", b"foo one\n")
        os.mkdir(self.path("keep"))

    def test_backup_dir_takes_the_backup_and_nothing_is_made_here(self):
        r = self.run_console("replace", self.path("t"), "foo", "bar", "--apply",
                             "--backup-dir", self.path("keep"))
        self.assertEqual(r.returncode, 0, r.stderr)
        last = r.stdout.splitlines()[-1].decode()
        self.assertTrue(last.startswith("backup: " + self.path("keep/.torvane-backup-")),
                        last)
        backup = last[len("backup: "):]
        with open(os.path.join(backup, "a.txt"), "rb") as f:
            self.assertEqual(f.read(), b"foo one\n")
        self.assertEqual(os.stat(backup).st_mode & 0o777, 0o700)
        self.assertEqual(self.read("t/a.txt"), b"bar one\n")
        self.assertEqual(self.backup_dirs(), [])

    def test_bad_backup_dirs_write_nothing(self):
        missing = self.path("missing")
        cases = [
            (["--backup-dir", self.path("keep")], 2,
             b"--backup-dir needs --apply\n"),
            (["--apply", "--backup-dir="], 2,
             b"--backup-dir: the directory is empty\n"),
            (["--apply", "--backup-dir"], 2,
             b"switch --backup-dir needs a value (DIR)\n"),
            (["--apply", "--backup-dir", missing], 1, None),
        ]
        for extra, status, err in cases:
            with self.subTest(extra=extra):
                r = self.run_console("replace", self.path("t"), "foo", "bar", *extra)
                self.assertEqual(r.returncode, status, r.stderr)
                if err is not None:
                    self.assertEqual(r.stderr, err)
                self.assertEqual(self.read("t/a.txt"), b"foo one\n")
        self.assertIn(b"cannot create backup directory " + missing.encode(), r.stderr)
        self.assertFalse(os.path.exists(missing))
        self.assertEqual(self.backup_dirs(), [])
        r = self.run_console("search", self.path("t"), "foo", "--backup-dir",
                             self.path("keep"))
        self.assertEqual((r.returncode, r.stderr),
                         (2, b"switch --backup-dir does not apply to this command\n"))


class EngineManifestTest(ConsoleCase):
    def test_manifest_tsv_lists_each_copy_with_digest_and_time(self):
        a = self.write("t/a.txt", b"foo one\n")
        m = self.write("t/sub/manifest.tsv", b"foo two\n")
        tab = self.write("t/tab\tname.txt", b"foo three\n")
        os.utime(a, ns=(1_700_000_000_123_456_789, 1_700_000_000_123_456_789))
        times = {p: os.stat(p).st_mtime_ns for p in (a, m)}
        r = self.run_console("replace", self.path("t"), "foo", "bar", "--apply")
        self.assertEqual(r.returncode, 0, r.stderr)
        backup = self.path(r.stdout.splitlines()[-1][len(b"backup: "):].decode())
        with open(os.path.join(backup, "manifest.tsv"), "rb") as f:
            lines = [line.split(b"\t") for line in f.read().splitlines()]
        # A file of the manifest's own name gets a copy name of its own; a
        # path the format cannot hold (a tab) is left out of it.
        self.assertEqual(sorted(line[:2] for line in lines),
                         [[b"a.txt", a.encode()], [b"manifest.tsv.1", m.encode()]])
        for copy, path, digest, mtime in lines:
            with open(os.path.join(backup, copy.decode()), "rb") as f:
                data = f.read()
            self.assertEqual(digest.decode(), hashlib.sha256(data).hexdigest())
            self.assertEqual(int(mtime), times[path.decode()])
        with open(os.path.join(backup, "root.txt"), "rb") as f:
            root = self.path("t").encode()
            self.assertEqual(f.read(), root + b"\n" + os.path.realpath(root) + b"\n")
        self.assertEqual(self.read("t/tab\tname.txt"), b"bar three\n")


class UndoTest(ConsoleCase):
    def setUp(self):
        super().setUp()
        self.old = {"t/a.txt": b"foo one\r\n", "t/sub/b.md": b"a foo"}
        for rel, data in self.old.items():
            self.write(rel, data)
        for d in ("first", "second"):
            os.mkdir(self.path(d))
        r = self.run_console("replace", self.path("t"), "foo", "bar", "--apply",
                             cwd=self.path("first"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.backup = os.path.join(
            self.path("first"), r.stdout.splitlines()[-1][len(b"backup: "):].decode())

    def undo(self, *args):
        return self.run_console("undo", *args, cwd=self.path("second"))

    def test_undo_from_another_folder_puts_every_file_back(self):
        self.write("t/a.txt", b"edited since\n")
        r = self.undo(self.backup)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        for rel, data in self.old.items():
            self.assertEqual(self.read(rel), data, rel)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(sorted(lines[:-1]), ["restored " + self.path("t/a.txt"),
                                              "restored " + self.path("t/sub/b.md")])
        # What the files held is saved where the undo ran, and can be put
        # back the same way.
        saved = self.backup_dirs(self.path("second"))
        self.assertEqual(len(saved), 1)
        self.assertEqual(lines[-1], f"undo: restored 2 file(s) from {self.backup}; "
                                    f"files as they were: {saved[0]}")
        r = self.undo(saved[0])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("t/a.txt"), b"edited since\n")
        self.assertEqual(self.read("t/sub/b.md"), b"a bar\n")

    def test_refusals_and_usage(self):
        a, b = self.path("t/a.txt"), self.path("t/sub/b.md")
        with open(os.path.join(self.backup, "a.txt"), "ab") as f:
            f.write(b"tampered")
        r = self.undo(self.backup)
        self.assertEqual((r.returncode, r.stderr),
                         (1, f"refused: backup hash mismatch: {a}\n".encode()))
        self.assertIn(f"restored {b}\n".encode(), r.stdout)
        self.assertEqual(self.read("t/a.txt"), b"bar one\r\n")
        self.assertEqual(self.read("t/sub/b.md"), self.old["t/sub/b.md"])
        usage = b"usage: torvane-console undo [BACKUP_DIR]\n"
        cases = [
            ([self.backup, self.backup], 2, usage),
            (["-x", self.backup], 2, b"unknown switch -x (try --help)\n"),
            ([self.path("first")], 1,
             f"refused: no manifest.tsv in {self.path('first')}; "
             "nothing restored\n".encode()),
        ]
        for args, status, err in cases:
            with self.subTest(args=args):
                r = self.undo(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (status, b"", err))


class HistoryTest(ConsoleCase):
    def test_history_lists_applies_and_undo_goes_back_step_by_step(self):
        self.write("t/a.txt", b"one\n")
        for old, new in (("one", "two"), ("two", "three")):
            r = self.run_console("replace", self.path("t"), old, new, "--apply")
            self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("state/torvane/history.tsv"), "ab") as f:
            f.write(b"damaged\n")
        r = self.run_console("history")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, b"warning: history.tsv: 1 damaged line(s) skipped\n")
        lines = r.stdout.decode().splitlines()
        self.assertEqual(len(lines), 2)
        pattern = (r"^%d  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d  torvane-console  files 1  "
                   r"replacements 1  " + re.escape(self.path("t")) + "  " +
                   re.escape(self.tmp) + r"/\.torvane-backup-\S+$")
        for n, line in enumerate(lines, 1):
            self.assertRegex(line, pattern % n)
        newest, older = (line.split("  ")[-1] for line in lines)
        r = self.run_console("undo")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(f"from {newest};".encode(), r.stdout)
        self.assertEqual(self.read("t/a.txt"), b"two\n")
        r = self.run_console("undo")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(f"from {older};".encode(), r.stdout)
        self.assertEqual(self.read("t/a.txt"), b"one\n")
        lines = self.run_console("history").stdout.decode().splitlines()
        self.assertTrue(all(line.endswith("  [undone]") for line in lines), lines)
        r = self.run_console("undo")
        self.assertEqual((r.returncode, r.stderr),
                         (1, b"warning: history.tsv: 1 damaged line(s) skipped\n"
                             b"undo: nothing to undo in the history\n"))


class PruneTest(ConsoleCase):
    def backup(self, parent, name, days_old):
        d = os.path.join(parent, ".torvane-backup-" + name)
        os.makedirs(d)
        with open(os.path.join(d, "manifest.tsv"), "wb"):
            pass
        when = time.time() - days_old * 86400
        os.utime(d, (when, when))
        return d

    def test_prune_removes_old_backups_of_the_state_directory_only(self):
        home = self.path("state/torvane/backups")
        old = self.backup(home, "20240101-000000", 40)
        older = self.backup(home, "20230101-000000", 400)
        new = self.backup(home, "20250101-000000", 2)
        # Old backups elsewhere, one of them named in the history, stay.
        here = self.backup(self.tmp, "20200101-000000", 900)
        os.makedirs(self.path("state/torvane"), exist_ok=True)
        with open(self.path("state/torvane/history.tsv"), "w") as f:
            f.write("apply\t1\ttorvane\t1\t1\t/t\t%s\n" % here)
        r = self.run_console("history", "--prune", "30")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode(),
                         "removed %s\nremoved %s\n" % (older, old))
        self.assertEqual(r.stderr.decode(),
                         "-- removed 2 backup(s) older than 30 day(s) from "
                         "%s\n" % home)
        self.assertEqual([os.path.exists(d) for d in (old, older, new, here)],
                         [False, False, True, True])
        r = self.run_console("history", "--prune", "0")
        self.assertEqual((r.returncode, r.stdout), (0, b"removed %s\n" % new.encode()))
        self.assertTrue(os.path.exists(here))

    def test_a_pruned_backup_is_listed_as_removed_and_passed_over_by_undo(self):
        home = self.path("state/torvane/backups")
        old = self.backup(home, "20240101-000000", 40)
        here = self.backup(self.tmp, "20200101-000000", 900)
        os.makedirs(self.path("state/torvane"), exist_ok=True)
        with open(self.path("state/torvane/history.tsv"), "w") as f:
            f.write("apply\t1000000000\ttorvane\t1\t2\t/t\t%s\n" % here)
            f.write("apply\t2000000000\ttorvane\t3\t4\t/t\t%s\n" % old)
        r = self.run_console("history", "--prune", "30")
        self.assertEqual((r.returncode, r.stdout), (0, b"removed %s\n" % old.encode()),
                         r.stderr)
        lines = self.run_console("history").stdout.decode().splitlines()
        self.assertEqual([line.split("  ", 2)[2] for line in lines],
                         ["torvane  files 3  replacements 4  /t  %s  [backup removed]" % old,
                          "torvane  files 1  replacements 2  /t  %s" % here])
        r = self.run_console("undo", old)
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stderr.decode(),
                         r"^undo: %s: this backup was removed by history --prune on "
                         r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d; nothing restored\n$"
                         % re.escape(old))
        # Without an argument, undo takes the older apply whose backup is
        # still there (this one, made by hand, has no root.txt).
        r = self.run_console("undo")
        self.assertEqual((r.returncode, r.stdout), (1, b""))
        self.assertTrue(r.stderr.startswith(b"refused: no root.txt in %s " % here.encode()),
                        r.stderr)
        with open(self.path("state/torvane/history.tsv"), "a") as f:
            f.write("undo\t3000000000\ttorvane\t%s\n" % here)
        r = self.run_console("undo")
        self.assertEqual((r.returncode, r.stderr),
                         (1, b"undo: nothing to undo in the history\n"))

    def test_prune_usage(self):
        usage = b"usage: torvane-console history [--prune DAYS]\n"
        cases = [
            (["--prune"], usage),
            (["--prune", "1", "2"], usage),
            (["--all"], usage),
            (["--prune", "-1"],
             b'history: --prune takes a whole number of days, not "-1"\n'),
            (["--prune", "3x"],
             b'history: --prune takes a whole number of days, not "3x"\n'),
            (["--prune", ""],
             b'history: --prune takes a whole number of days, not ""\n'),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                r = self.run_console("history", *args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (2, b"", err))


class NameTest(ConsoleCase):
    def test_a_name_with_a_tab_is_written_with_a_warning_and_kept_by_undo(self):
        odd = self.write("t/a\tb.txt", b"foo odd\n")
        plain = self.write("t/c.txt", b"foo plain\n")
        r = self.run_console("replace", self.path("t"), "foo", "bar", "--apply")
        self.assertEqual(r.returncode, 0, r.stderr)
        backup = self.path(self.backup_dirs()[0])
        self.assertIn(("warning: %s: its name holds a tab or carriage return, "
                       "which manifest.tsv cannot record: undo will not put it "
                       "back; its copy is %s\n" % (
                           self.path("t/a\\tb.txt"),
                           os.path.join(self.backup_dirs()[0], "a\\tb.txt"))).encode(),
                      r.stderr)
        self.assertEqual(self.read("t/a\tb.txt"), b"bar odd\n")
        with open(os.path.join(backup, "a\tb.txt"), "rb") as f:
            self.assertEqual(f.read(), b"foo odd\n")
        r = self.run_console("undo", backup)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("t/c.txt"), b"foo plain\n")
        self.assertEqual(self.read("t/a\tb.txt"), b"bar odd\n")


def file_size_limit(limit):
    """A child that may write no file past `limit` bytes: what a full disk
    does to each write that would go past it, failing with an error (the
    SIGXFSZ that would end it is ignored) rather than a signal."""
    def set_limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return set_limit


class FullDiskTest(ConsoleCase):
    """A disk that fills while a command writes: the reason said, no
    traceback, and no file lost or left half written."""

    def test_an_apply_on_a_full_disk(self):
        line = "apply\t1\ttorvane\t1\t1\t/t\t/s/b\n"
        cases = [
            # what fills the disk, its files, the limit, status, message
            ("backup copy", {"big.txt": b"foo\n" * 2000}, 4000, 1,
             r"error: t/big\.txt: cannot make the backup copy "
             r"\.torvane-backup-\S+/big\.txt \(write failed: File too large\); "
             r"not changed\n"),
            ("manifest", {"f%02d.txt" % i: b"foo\n" for i in range(40)}, 2000, 1,
             r"error: cannot write \.torvane-backup-\S+/manifest\.tsv: write "
             r"failed: File too large; nothing was changed\n"),
            ("history", {"a.txt": b"foo\n"}, 3000, 0,
             r"warning: not recorded in the history: cannot write "
             r"\S+/state/torvane/history\.tsv: File too large\n"),
        ]
        for name, files, limit, status, message in cases:
            with self.subTest(name):
                self.tmp = scratch_dir(self, "torvane-console-")
                for rel, data in files.items():
                    self.write("t/" + rel, data)
                os.makedirs(self.path("state/torvane"))
                history = line * ((limit - 30) // len(line))
                with open(self.path("state/torvane/history.tsv"), "w") as f:
                    f.write(history)
                r = self.run_console("replace", "t", "foo", "bar", "--apply",
                                     preexec_fn=file_size_limit(limit))
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertRegex(r.stderr.decode().split("\n", 1)[1],
                                 "^" + message + "$")
                backup = self.path(self.backup_dirs()[0])
                written = status == 0
                for rel, data in files.items():
                    self.assertEqual(self.read("t/" + rel),
                                     data.replace(b"foo", b"bar") if written else data)
                    # A copy there is whole.
                    copy = os.path.join(backup, rel)
                    if os.path.exists(copy):
                        self.assertEqual(read_bytes(copy), data)
                # The manifest whose write failed is not left half written.
                self.assertEqual(os.path.exists(os.path.join(backup, "manifest.tsv")),
                                 name != "manifest")
                # The history holds what it held: no half line.
                self.assertEqual(self.read("state/torvane/history.tsv"),
                                 history.encode())

    def test_an_undo_on_a_full_disk_restores_nothing(self):
        self.write("t/a.txt", b"foo\n")
        r = self.run_console("replace", "t", "foo", "bar", "--apply")
        self.assertEqual(r.returncode, 0, r.stderr)
        before = self.backup_dirs()
        history = self.read("state/torvane/history.tsv")
        r = self.run_console("undo", preexec_fn=file_size_limit(2))
        self.assertEqual((r.returncode, r.stdout, r.stderr), (
            1, b"", b"refused: cannot save t/a.txt: write failed: File too large; "
                    b"nothing restored\n"))
        self.assertEqual(self.read("t/a.txt"), b"bar\n")
        self.assertEqual(self.backup_dirs(), before)
        self.assertEqual(self.read("state/torvane/history.tsv"), history)


class BadStateTest(ConsoleCase):
    """What each command says when the state directory or its history is
    not fit for use: a clear message, no traceback, nothing written
    outside the listed paths."""

    def setUp(self):
        super().setUp()
        self.a = self.write("t/a.txt", b"foo\n")
        self.elsewhere = self.write("elsewhere/history.tsv", b"")
        self.state = self.path("state")
        self.history = self.path("state/torvane/history.tsv")
        os.makedirs(self.path("state/torvane"), mode=0o700)

    def as_root(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to give a file to another user")

    def test_bad_states(self):
        def link():
            os.symlink(self.elsewhere, self.history)

        def folder():
            os.mkdir(self.history)

        def foreign():
            self.as_root()
            with open(self.history, "w") as f:
                f.write("apply\t1\ttorvane\t1\t1\t/t\t/b\n")
            os.chown(self.history, 65534, 65534)

        def shared():
            os.chmod(self.state, 0o777)

        def foreign_link():
            self.as_root()
            os.rename(self.state, self.path("real-state"))
            os.symlink(self.path("real-state"), self.state)
            os.lchown(self.state, 65534, 65534)

        h = self.history
        cases = [
            ("history.tsv is a link", link,
             "cannot open %s: a symbolic link is in its place" % h),
            ("history.tsv is a folder", folder, "cannot open %s: " % h),
            ("history.tsv of another user", foreign,
             "%s belongs to another user; it is left alone" % h),
            ("others may write in the state directory", shared,
             "others may write in the state directory %s" % self.state),
            ("the state directory is a link of another user", foreign_link,
             "the state directory %s is a link of another user" % self.state),
        ]
        for what, spoil, message in cases:
            with self.subTest(what):
                try:
                    spoil()
                except unittest.SkipTest:
                    continue
                try:
                    self.check_refused(message)
                finally:
                    self.put_back()

    def check_refused(self, message):
        for args in (["history"], ["undo"]):
            r = self.run_console(*args)
            err = r.stderr.decode()
            self.assertEqual(r.returncode, 1, err)
            self.assertIn(message, err)
            self.assertNotIn("Traceback", err)
        # An apply still writes, with its backup in the working directory,
        # and says the history did not get it.
        r = self.run_console("replace", self.path("t"), "foo", "bar",
                             "--apply")
        err = r.stderr.decode()
        self.assertEqual(r.returncode, 0, err)
        self.assertIn("warning: not recorded in the history: " + message, err)
        self.assertEqual(self.read("t/a.txt"), b"bar\n")
        self.assertEqual(self.read("elsewhere/history.tsv"), b"")

    def put_back(self):
        """Puts the state directory and the tree back for the next case."""
        if os.path.islink(self.state):
            os.unlink(self.state)
            os.rename(self.path("real-state"), self.state)
        os.chmod(self.state, 0o700)
        if os.path.islink(self.history) or os.path.isfile(self.history):
            os.unlink(self.history)
        elif os.path.isdir(self.history):
            os.rmdir(self.history)
        with open(self.a, "wb") as f:
            f.write(b"foo\n")

    def test_a_read_only_state_directory_is_said_and_the_apply_done(self):
        torvane = self.path("state/torvane")
        if subprocess.run(["chattr", "+i", torvane],
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("chattr +i refused here")
        self.addCleanup(subprocess.run, ["chattr", "-i", torvane])
        r = self.run_console("replace", self.path("t"), "foo", "bar", "--apply")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(("warning: not recorded in the history: cannot create "
                       "%s: " % self.history).encode(), r.stderr)
        self.assertEqual(self.read("t/a.txt"), b"bar\n")
        r = self.run_console("history", "--prune", "0")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"history: cannot create ", r.stderr)
        self.assertEqual(os.listdir(torvane), [])

    def test_a_deleted_copy_is_refused_and_the_rest_restored(self):
        b = self.write("t/b.txt", b"foo b\n")
        r = self.run_console("replace", self.path("t"), "foo", "bar", "--apply")
        self.assertEqual(r.returncode, 0, r.stderr)
        backup = self.path(self.backup_dirs()[0])
        os.unlink(os.path.join(backup, "a.txt"))
        r = self.run_console("undo")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"refused: backup hash mismatch: %s\n" % self.a.encode(),
                      r.stderr)
        self.assertEqual(self.read("t/b.txt"), b"foo b\n")
        self.assertEqual(self.read("t/a.txt"), b"bar\n")


if __name__ == "__main__":
    unittest.main()
