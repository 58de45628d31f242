"""torvane-console archive-search and archive-replace: usage, toggles and errors."""

import os
import unittest
import zipfile

from support import (ArchiveTest, gzip_tar, read_bytes, read_members,
                     scan_args, zip_of)


class ConsoleCommands(ArchiveTest):

    def setUp(self):
        super().setUp()
        with zipfile.ZipFile(os.path.join(self.root, "a.zip"), "w") as z:
            z.writestr("src/a.txt", "foo bar\n")

    def test_usage(self):
        for args, usage in (
                (["archive-search", "root"],
                 "usage: archive-search ROOT PATTERN [--apply] [toggles]\n"),
                (["archive-replace", "root", "foo"],
                 "usage: archive-replace ROOT PATTERN REPL [--apply] "
                 "[toggles]\n")):
            with self.subTest(args=args):
                self.assertEqual(self.console(*args), (2, "", usage))

    def test_replace_without_apply_changes_nothing(self):
        before = self.snapshot()
        rc, out, err = self.console("archive-replace", "root", "foo", "x")
        self.assertEqual(rc, 0)
        self.assertEqual(out, "--- root/a.zip!src/a.txt:1\n- foo bar\n"
                         "+ x bar\n")
        self.assertEqual(self.snapshot(), before)
        self.assertTmpEmpty()

    def test_backup_dir_takes_the_backup(self):
        keep = os.path.join(self.dir, "keep")
        os.mkdir(keep)
        original = read_bytes(os.path.join(self.root, "a.zip"))
        rc, out, err = self.console("archive-replace", "root", "foo", "baz",
                                    "--apply", "--backup-dir", keep)
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.backups(), [])
        made = [n for n in os.listdir(keep) if n.startswith(".torvane-backup-")]
        self.assertEqual(len(made), 1)
        self.assertIn("backup " + os.path.join(keep, made[0]), out)
        self.assertEqual(read_bytes(os.path.join(keep, made[0], "0-a.zip")),
                         original)

    def test_apply_is_in_the_history_and_undo_puts_it_back(self):
        self.env["XDG_STATE_HOME"] = os.path.join(self.dir, "state")
        zip_path = os.path.join(self.root, "a.zip")
        original = read_bytes(zip_path)
        rc, out, err = self.console("archive-replace", "root", "foo", "baz",
                                    "--apply")
        self.assertEqual(rc, 0, err)
        self.assertEqual(read_members(zip_path, "zip")[0],
                         {"src/a.txt": b"baz bar\n"})
        backup = os.path.join(self.dir, self.backups()[0])
        rc, out, err = self.console("history")
        self.assertEqual((rc, err), (0, ""))
        self.assertRegex(out, r"^1  \S+ \S+  torvane-console  files 1  "
                         r"replacements 1  %s  %s\n$" % (self.root, backup))
        rc, out, err = self.console("undo")
        self.assertEqual((rc, err), (0, ""))
        self.assertIn("restored root/a.zip\n", out)
        self.assertEqual(read_bytes(zip_path), original)

    def test_search_ignores_apply(self):
        before = self.snapshot()
        rc, out, err = self.console("archive-search", "root", "foo",
                                    "--apply")
        self.assertEqual(out, "root/a.zip!src/a.txt:1: foo bar\n")
        self.assertEqual(self.snapshot(), before)

    def test_apply_without_matches_writes_nothing(self):
        before = self.snapshot()
        rc, out, err = self.console("archive-replace", "root", "nothing",
                                    "x", "--apply")
        self.assertEqual((rc, out), (0, ""))
        self.assertEqual(err, "-- 0 match(es) in 0 archive(s)\n")
        self.assertEqual(self.snapshot(), before)

    def test_toggles(self):
        self.put("sub/b.tar.gz", gzip_tar({"m.txt": b"Foo word\n"}))
        self.put(".hidden.zip", zip_of({"h.txt": b"foo\n"}))
        self.put(".git/c.zip", zip_of({"h.txt": b"foo\n"}))
        self.put(".hid/e.zip", zip_of({"e.txt": b"foo\n"}))
        self.put("node_modules/n.zip", zip_of({"h.txt": b"foo\n"}))
        self.put("w.zip", zip_of({"w.txt": b"food\n"}))
        self.put("plain.txt", b"foo\n")
        os.mkfifo(os.path.join(self.root, "pipe.zip"))  # never opened
        cases = [
            ([], ["root/a.zip!src/a.txt:1: foo bar",
                  "root/w.zip!w.txt:1: food"]),
            (["-w"], ["root/a.zip!src/a.txt:1: foo bar"]),
            (["-i"], ["root/a.zip!src/a.txt:1: foo bar",
                      "root/sub/b.tar.gz!m.txt:1: Foo word",
                      "root/w.zip!w.txt:1: food"]),
            (["-i", "-w", "--no-recursive"],
             ["root/a.zip!src/a.txt:1: foo bar"]),
            (["--hidden", "-w"], ["root/.hid/e.zip!e.txt:1: foo",
                                  "root/.hidden.zip!h.txt:1: foo",
                                  "root/a.zip!src/a.txt:1: foo bar"]),
            (["--no-find-regex", "-w"], ["root/a.zip!src/a.txt:1: foo bar"]),
        ]
        for toggles, want in cases:
            with self.subTest(toggles=toggles):
                rc, out, err = self.console("archive-search", "root", "foo",
                                            *toggles)
                self.assertEqual(out.splitlines(), want, err)
        # A literal pattern keeps its special characters.
        self.put("d.zip", zip_of({"d.txt": b"a.c abc\n"}))
        rc, out, err = self.console("archive-search", "root/d.zip", "a.c",
                                    "--no-find-regex")
        self.assertEqual(out, "root/d.zip!d.txt:1: a.c abc\n")
        rc, out, err = self.console("archive-search", "root/d.zip", "a.c",
                                    "-w")
        self.assertEqual(err, "-- 2 match(es) in 1 archive(s)\n")
        # A root that is a file is searched only when it is an archive.
        rc, out, err = self.console("archive-search", "root/plain.txt", "foo")
        self.assertEqual((out, err), ("", "-- 0 match(es) in 0 archive(s)\n"))
        # A replacement that leaves a line as it was is no match.
        rc, out, err = self.console("archive-replace", "root/w.zip", "o+",
                                    "oo", "--apply")
        self.assertEqual((out, err), ("", "-- 0 match(es) in 0 archive(s)\n"))

    def test_records_too_long_to_read_are_left_out(self):
        # A matching line, or a member name, whose record would not fit in
        # one line of the program's reading is left out with its member (and
        # an archive left without a member with it); the rest stays listed.
        long_name = "n" * 65530
        wide = b"fo" * 15000 + b"\n"
        self.put("long/l.zip", zip_of({long_name: b"foo\n", "wide.txt": wide,
                                  "z.txt": b"foo\n"}))
        self.put("long/m.zip", zip_of({"wide.txt": wide}))
        rc, out, err = self.helper(*scan_args("root/long", "o", "ooo"))
        self.assertEqual([line.split("\t")[:2] for line in out.splitlines()],
                         [["PROGRESS", "1"], ["PROGRESS", "2"],
                          ["ARCHIVE", "root/long/l.zip"], ["MEMBER", "z.txt"],
                          ["MATCH", "1"], ["END", "2"]])
        rc, out, err = self.console("archive-replace", "root/long", "o", "ooo",
                                    "--apply")
        self.assertIn("-- 2 match(es) in 1 archive(s)\n", err)
        self.assertEqual(read_members(os.path.join(self.root, "long", "l.zip"),
                                      "zip")[0],
                         {long_name: b"foo\n", "wide.txt": wide,
                          "z.txt": b"foooooo\n"})

    def test_special_characters_reach_the_helper(self):
        self.put("q.zip", zip_of({"q.txt": b'say "$HOME" 50% & `id`\n'}))
        rc, out, err = self.console("archive-replace", "root/q.zip",
                                    '"$HOME" 50% & `id`', "$1 %s &&",
                                    "--no-find-regex", "--apply")
        self.assertIn('+ say $1 %s &&\n', out)
        data, _ = read_members(os.path.join(self.root, "q.zip"), "zip")
        self.assertEqual(data, {"q.txt": b"say $1 %s &&\n"})

    def test_bad_pattern(self):
        rc, out, err = self.console("archive-search", "root", "(foo")
        self.assertEqual((rc, out), (2, ""))
        self.assertEqual(err, "bad regex: missing ), unterminated subpattern"
                         " at position 0\n")
        # A message holding a backslash arrives intact.
        rc, out, err = self.console("archive-search", "root", "\\q")
        self.assertTrue(err.startswith("bad regex: bad escape \\q"), err)
        # The helper's own answer is the single record, without END.
        rc, out, err = self.helper(*scan_args("root", "(foo", ""))
        self.assertEqual(out, "ERR\tbad regex: missing ), unterminated "
                         "subpattern at position 0\n")

    def test_group_that_does_not_exist(self):
        self.put("b.zip", zip_of({"b.txt": b"nothing here\n"}))
        rc, out, err = self.console("archive-replace", "root", "foo", "\\1",
                                    "--apply")
        self.assertEqual((rc, out), (0, ""))
        # Only the archive with a match fails.
        self.assertEqual(err, "root/a.zip: no such group\n"
                         "-- 0 match(es) in 0 archive(s)\n")
        rc, out, err = self.console("archive-replace", "root", "(f)oo",
                                    "\\1\\10\\t$1")
        self.assertEqual(out, "--- root/a.zip!src/a.txt:1\n- foo bar\n"
                         "+ ff0\t$1 bar\n")

    def test_member_name_with_a_tab(self):
        self.put("t.zip", zip_of({"we\tird\\n.txt": b"foo foo\n"}))
        rc, out, err = self.console("archive-search", "root/t.zip", "foo")
        self.assertEqual(out, "root/t.zip!we\\tird\\n.txt:1: foo foo\n")
        rc, out, err = self.console("archive-replace", "root/t.zip", "foo",
                                    "bar", "--apply")
        self.assertIn("rebuilt 1 archive(s), 2 replacement(s), backup ", out)
        self.assertIn("verified root/t.zip\n", out)
        data, _ = read_members(os.path.join(self.root, "t.zip"), "zip")
        self.assertEqual(data, {"we\tird\\n.txt": b"bar bar\n"})

    def test_archive_path_with_a_tab_is_never_rewritten(self):
        path = self.put("ta\tb.zip", zip_of({"m.txt": b"foo\n"}))
        original = read_bytes(path)
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertIn("root/ta\\tb.zip: a path holding a tab or line break "
                      "cannot be backed up\n", err)
        self.assertIn("verified root/a.zip\n", out)
        self.assertEqual(read_bytes(path), original)

    def test_archive_outside_the_root_through_a_link_is_never_rewritten(self):
        # Searched as any other, but the file it leads to is not the root's.
        outside = os.path.join(self.dir, "o")
        os.mkdir(outside)
        target = os.path.join(outside, "v.zip")
        with open(target, "wb") as f:
            f.write(zip_of({"m.txt": b"foo\n"}))
        original = read_bytes(target)
        os.symlink("../o/v.zip", os.path.join(self.root, "l.zip"))
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertEqual(rc, 0)
        self.assertIn("--- root/l.zip!m.txt:1\n- foo\n+ bar\n", out)
        self.assertIn("root/l.zip: refused: outside the root through a link\n",
                      err)
        self.assertIn("verified root/a.zip\n", out)
        self.assertNotIn("verified root/l.zip", out)
        self.assertEqual(read_bytes(target), original)
        self.assertEqual(os.listdir(outside), ["v.zip"])
        # One archive in the backup: the one inside the root.
        backup = os.path.join(self.dir, self.backups()[0])
        self.assertEqual(sorted(os.listdir(backup)), ["0-a.zip",
                                                      "manifest.tsv",
                                                      "root.txt"])

    def test_helper_errors_do_not_stop_the_others(self):
        self.put("broken.tar.gz", b"not gzip data")
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertEqual(rc, 0)
        self.assertTrue(err.startswith("root/broken.tar.gz: "), err)
        self.assertIn("verified root/a.zip\n", out)
        # Both were examined; the failure comes before the archives found.
        self.put("c.zip", zip_of({"c.txt": b"nothing\n"}))
        rc, out, err = self.helper(*scan_args("root", "bar", "x"))
        tags = [line.split("\t")[0] for line in out.splitlines()]
        self.assertEqual(tags, ["PROGRESS"] * 3 + ["ERR", "ARCHIVE", "MEMBER",
                                                   "MATCH", "END"], out)
        self.assertEqual(out.splitlines()[-1], "END\t3")

    def test_runs_that_could_not_start_exit_2(self):
        # (command line, environment change, message on standard error)
        empty = os.path.join(self.dir, "empty-path")
        os.mkdir(empty)
        # A temporary folder that cannot be written, whoever runs the test.
        locked = os.path.join(self.dir, "not-a-folder")
        with open(locked, "wb"):
            pass
        for command in (["archive-search", "root", "foo"],
                        ["archive-replace", "root", "foo", "x", "--apply"]):
            cases = [
                ([command[0], "root", "(foo"] + command[3:], {},
                 "bad regex: missing ), unterminated subpattern at "
                 "position 0\n"),
                (command, {"PATH": empty}, "Python 3 is needed for archives "
                 "(python3 was not found)\n"),
                (command, {"TMPDIR": locked}, "cannot write the archive "
                 "helper: "),
                (command + ["--dravex"],
                 {"DRAVEX_BIN": os.path.join(empty, "dravex")},
                 "dravex not found on PATH (set DRAVEX_BIN) - uncheck "
                 "dravex or install it\n"),
            ]
            for args, env, message in cases:
                with self.subTest(args=args, env=env):
                    saved = dict(self.env)
                    self.env.update(env)
                    try:
                        rc, out, err = self.console(*args)
                    finally:
                        self.env = saved
                    self.assertEqual((rc, out), (2, ""), err)
                    self.assertTrue(err.startswith(message), err)
                    self.assertNotIn("match(es)", err)
        self.assertEqual(read_members(os.path.join(self.root, "a.zip"),
                                      "zip")[0], {"src/a.txt": b"foo bar\n"})

    def test_names_print_with_their_control_characters_escaped(self):
        self.put("n.zip", zip_of({"x\x1b[2J\r.txt": b"foo\n"}))
        rc, out, err = self.console("archive-search", "root/n.zip", "foo")
        self.assertEqual((rc, out), (0, "root/n.zip!x\\x1b[2J\\r.txt:1: foo\n"))
        rc, out, err = self.console("archive-replace", "root/n.zip", "foo",
                                    "bar")
        self.assertEqual(out, "--- root/n.zip!x\\x1b[2J\\r.txt:1\n- foo\n"
                         "+ bar\n")


if __name__ == "__main__":
    unittest.main()
