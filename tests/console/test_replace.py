"""torvane-console replace: the preview, and --apply with its backup."""

import os
import time

from support import ConsoleCase


def read_manifest(backup):
    with open(os.path.join(backup, "manifest.txt"), "rb") as f:
        return f.read()


class PreviewTest(ConsoleCase):
    def setUp(self):
        super().setUp()
        self.root = self.path("t")
        self.write("t/a.txt", b"key=value\nplain\nk2=v2\n")
        self.write("t/b.txt", b"x=y\r\n")
        self.write("t/.hidden.txt", b"h=i\n")

    def replace(self, *args):
        before = self.snapshot(self.tmp)
        r = self.run_console("replace", self.root, *args)
        self.assertEqual(self.snapshot(self.tmp), before, "the preview changed files")
        self.assertEqual(self.backup_dirs(), [])
        return r

    def test_preview_text_summary_and_nothing_written(self):
        r = self.replace(r"(\w+)=(\w+)", r"\2=\1")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, (
            f"--- {self.root}/a.txt:1\n- key=value\n+ value=key\n"
            f"--- {self.root}/a.txt:3\n- k2=v2\n+ v2=k2\n"
            f"--- {self.root}/b.txt:1\n- x=y\r\n+ y=x\r\n").encode())
        self.assertEqual(r.stderr, b"-- 3 replacement(s) [find_regex=1 replace_regex=1]\n")

    def test_repl_is_the_first_argument_that_is_not_a_switch(self):
        cases = [
            (["key", "-w", "NEW"], b"+ NEW=value\n", b"[find_regex=1 replace_regex=1]"),
            (["key", ""], b"+ =value\n", b"[find_regex=1 replace_regex=1]"),  # deleted
            (["k.y", "--no-find-regex", "Z"], None, b"-- 0 replacement(s) [find_regex=0"),
            (["key", r"\1$", "--no-replace-regex"], b"+ \\1$=value\n",
             b"[find_regex=1 replace_regex=0]"),
            (["key", "--no-replace-regex", "--replace-regex", r"a\tb"], b"+ a\tb=value\n",
             b"[find_regex=1 replace_regex=1]"),
        ]
        for args, new_line, summary in cases:
            with self.subTest(args=args):
                r = self.replace(*args)
                self.assertEqual(r.returncode, 0)
                if new_line is None:
                    self.assertEqual(r.stdout, b"")
                else:
                    self.assertIn(new_line, r.stdout)
                self.assertIn(summary, r.stderr)

    def test_empty_matches_are_counted(self):
        r = self.replace("x*", "-")
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"+ -k-e-y-=-v-a-l-u-e-\n", r.stdout)
        # "x" itself, then the empty matches after "=", "y", "\r" and at the end.
        self.assertIn(b"+ --=-y-\r-\n", r.stdout)
        self.assertEqual(r.stderr, b"-- 27 replacement(s) [find_regex=1 replace_regex=1]\n")

    def test_bad_pattern_and_missing_root(self):
        r = self.replace("(", "x")
        self.assertEqual((r.returncode, r.stdout), (2, b""))
        self.assertTrue(r.stderr.startswith(b"bad regex: "), r.stderr)
        r = self.run_console("replace", self.path("missing"), "a", "b")
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        self.assertEqual(r.stderr, b"warning: " + self.path("missing").encode() +
                         b": no such file or directory\n"
                         b"-- 0 replacement(s) [find_regex=1 replace_regex=1]\n")

    def test_bad_pattern_with_apply_writes_nothing(self):
        r = self.replace("(", "x", "--apply")
        self.assertEqual(r.returncode, 2)


class ApplyTest(ConsoleCase):
    def apply(self, *args, cwd=None):
        r = self.run_console("replace", *args, "--apply", cwd=cwd)
        self.assertTrue(r.stdout.startswith(b"--- ") or b"backup: " in r.stdout, r.stdout)
        lines = r.stdout.splitlines()
        self.assertTrue(lines[-1].startswith(b"backup: .torvane-backup-"), r.stdout)
        backup = os.path.join(cwd or self.tmp, lines[-1][len(b"backup: "):].decode())
        return r, backup

    def test_rewrites_files_and_keeps_byte_identical_copies(self):
        old_a = b"foo one\r\nfoo two\r\n"
        old_b = b"a foo"  # no final line feed
        a = self.write("t/a.txt", old_a)
        b = self.write("t/sub/b.md", old_b)
        self.write("t/c.txt", b"nothing\n")
        os.chmod(a, 0o640)
        r, backup = self.apply(self.path("t"), "foo", "bar")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("t/a.txt"), b"bar one\r\nbar two\r\n")
        self.assertEqual(self.read("t/sub/b.md"), b"a bar\n")
        self.assertEqual(self.read("t/c.txt"), b"nothing\n")
        self.assertEqual(os.stat(a).st_mode & 0o777, 0o640)  # written in place
        self.assertEqual(sorted(os.listdir(backup)),
                         ["a.txt", "b.md", "manifest.tsv", "manifest.txt", "root.txt"])
        with open(os.path.join(backup, "a.txt"), "rb") as f:
            self.assertEqual(f.read(), old_a)
        # A copy may hold private text: only its owner may read it.
        self.assertEqual(os.stat(os.path.join(backup, "a.txt")).st_mode & 0o777, 0o600)
        with open(os.path.join(backup, "b.md"), "rb") as f:
            self.assertEqual(f.read(), old_b)
        self.assertEqual(read_manifest(backup), f"{a} 2\n{b} 1\n".encode())
        self.assertEqual(r.stderr, b"-- 3 replacement(s) [find_regex=1 replace_regex=1]\n")
        self.assertRegex(os.path.basename(backup), r"^\.torvane-backup-\d{8}-\d{6}$")

    def test_literal_template_is_written_literally(self):
        self.write("t/a.txt", b"(x)\n")
        r, _ = self.apply(self.path("t"), "(x)", r"\1", "--no-replace-regex",
                          "--no-find-regex")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("t/a.txt"), b"\\1\n")

    def test_no_match_still_creates_an_empty_backup(self):
        self.write("t/a.txt", b"x\n")
        r, backup = self.apply(self.path("t"), "zzz", "y")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, f"backup: {os.path.basename(backup)}\n".encode())
        self.assertEqual(sorted(os.listdir(backup)),
                         ["manifest.tsv", "manifest.txt", "root.txt"])
        self.assertEqual(read_manifest(backup), b"")

    def test_same_file_names_in_two_directories_keep_both_copies(self):
        one = self.write("t/one/config.txt", b"v=1\n")
        two = self.write("t/two/config.txt", b"v=2\n")
        three = self.write("t/x/manifest.txt", b"v=3\n")
        r, backup = self.apply(self.path("t"), "v=", "w=")
        self.assertEqual(r.returncode, 0, r.stderr)
        copies = {}
        for name in set(os.listdir(backup)) - {"manifest.tsv", "root.txt"}:
            with open(os.path.join(backup, name), "rb") as f:
                copies[name] = f.read()
        self.assertEqual(copies, {
            "config.txt": b"v=1\n",
            "config.txt.1": b"v=2\n",
            "manifest.txt.1": b"v=3\n",
            "manifest.txt": f"{one} 1\n{two} 1 -> config.txt.1\n"
                            f"{three} 1 -> manifest.txt.1\n".encode(),
        })

    def test_same_longest_names_keep_both_copies(self):
        name = "n" * 255  # no room left for a ".1" suffix
        one = self.write("t/one/" + name, b"v=1\n")
        two = self.write("t/two/" + name, b"v=2\n")
        r, backup = self.apply(self.path("t"), "v=", "w=")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("t/two/" + name), b"w=2\n")
        second = name[:253] + ".1"
        with open(os.path.join(backup, second), "rb") as f:
            self.assertEqual(f.read(), b"v=2\n")
        self.assertEqual(read_manifest(backup),
                         f"{one} 1\n{two} 1 -> {second}\n".encode())

    def test_runs_in_the_same_second_never_share_a_backup_directory(self):
        # Claim the names of the next minute, as an earlier run in the same
        # second would have, each with a copy that must survive.
        now = time.time()
        taken = set()
        for s in range(60):
            name = ".torvane-backup-" + time.strftime("%Y%m%d-%H%M%S",
                                                      time.localtime(now + s))
            taken.add(name)
            os.mkdir(self.path(name))
            self.write(name + "/a.txt", b"earlier copy\n")
            self.write(name + "/manifest.txt", b"earlier manifest\n")
        self.write("t/a.txt", b"round 0\n")
        backups = []
        for i in range(2):
            r, backup = self.apply(self.path("t"), str(i), str(i + 1))
            self.assertEqual(r.returncode, 0, r.stderr)
            backups.append(os.path.basename(backup))
        self.assertEqual(len(set(backups)), 2)
        for b in backups:
            self.assertNotIn(b, taken)
            self.assertRegex(b, r"^\.torvane-backup-\d{8}-\d{6}-\d+$")
        for name in taken:
            self.assertEqual(self.read(name + "/a.txt"), b"earlier copy\n")
            self.assertEqual(self.read(name + "/manifest.txt"), b"earlier manifest\n")
        self.assertEqual(self.read(backups[0] + "/a.txt"), b"round 0\n")
        self.assertEqual(self.read(backups[1] + "/a.txt"), b"round 1\n")
        self.assertEqual(self.read("t/a.txt"), b"round 2\n")

    def test_odd_file_names(self):
        os.makedirs(self.path("t"))
        root = self.path("t").encode()
        names = [b"caf\xe9.txt", b"with space.txt", b"tab\tname.txt"]
        for n in names:
            with open(root + b"/" + n, "wb") as f:
                f.write(b"old\n")
        r, backup = self.apply(self.path("t"), "old", "new")
        self.assertEqual(r.returncode, 0, r.stderr)
        for n in names:
            with open(root + b"/" + n, "rb") as f:
                self.assertEqual(f.read(), b"new\n")
            with open(os.path.join(backup.encode(), n), "rb") as f:
                self.assertEqual(f.read(), b"old\n")
