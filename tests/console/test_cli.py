"""torvane-console: dispatch, usage and version texts, and the search command."""

import os
import subprocess

from support import ConsoleCase, CAP_NOTICE

# The version the build gives the program, as bytes.
VERSION = os.environ["TORVANE_VERSION"].encode()

USAGE_FIRST = b"Torvane console " + VERSION + b" (no GUI/X11)\n"
USAGE_LAST = b"See the manual page torvane-console(1) for the whole of it.\n"

ARGS_USAGE = b"usage: --cli search|replace ROOT PATTERN [REPL] [flags]\n"


class DispatchTest(ConsoleCase):
    def test_usage_text(self):
        for args in ([], ["-h"], ["--help"]):
            with self.subTest(args=args):
                r = self.run_console(*args)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertTrue(r.stdout.startswith(USAGE_FIRST), r.stdout)
                self.assertTrue(r.stdout.endswith(USAGE_LAST), r.stdout)

    def test_texts_streams_and_statuses(self):
        cases = [
            (["--version"], 0, b"torvane-console " + VERSION + b"\n", b""),
            (["serch", "x", "y"], 2, b"", b"unknown command serch (try --help)\n"),
            (["Search", "x", "y"], 2, b"", b"unknown command Search (try --help)\n"),
            (["--versio"], 2, b"", b"unknown command --versio (try --help)\n"),
            (["--version2"], 2, b"", b"unknown command --version2 (try --help)\n"),
            (["search"], 2, b"", ARGS_USAGE),
            (["search", "root"], 2, b"", ARGS_USAGE),
            (["replace", "root"], 2, b"", ARGS_USAGE),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                r = self.run_console(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (status, out, err))


class SearchTest(ConsoleCase):
    def search(self, *args):
        r = self.run_console("search", *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout, r.stderr

    def test_hit_format_line_numbers_and_summary(self):
        root = self.path("t")
        self.write("t/a.txt", b"one foo\ntwo\nfoo foo foo\n")
        self.write("t/sub/b.txt", b"no\nlast foo")  # no final line feed
        self.write("t/c.txt", b"foo\r\nbar\r\nfoo\r\n")
        out, err = self.search(root, "foo")
        self.assertEqual(out, (
            f"{root}/a.txt:1: one foo\n"
            f"{root}/a.txt:3: foo foo foo\n"
            f"{root}/c.txt:1: foo\r\n"
            f"{root}/c.txt:3: foo\r\n"
            f"{root}/sub/b.txt:2: last foo\n").encode())
        self.assertEqual(err, b"-- 5 result(s)\n")

    def test_switches_and_anchors(self):
        self.write("t/f.txt", b"FOO\nabc\na.c\nax\nxa\nfood\n")
        root = self.path("t")
        cases = [
            (["foo", "-i"], [1, 6]),
            (["foo"], [6]),
            (["a.c"], [2, 3]),
            (["a.c", "--no-find-regex"], [3]),
            (["a.c", "--no-find-regex", "--find-regex"], [2, 3]),
            (["^x"], [5]),
            (["x$"], [4]),
            (["foo", "-w", "-i"], [1]),
            (["FOO", "REPL", "--apply"], [1]),  # accepted, no effect on search
        ]
        for args, lines in cases:
            with self.subTest(args=args):
                out, err = self.search(root, *args)
                got = [int(l.split(b":")[-2]) for l in out.splitlines()]
                self.assertEqual(got, lines)
                self.assertEqual(err, f"-- {len(lines)} result(s)\n".encode())
        self.assertEqual(self.read("t/f.txt"), b"FOO\nabc\na.c\nax\nxa\nfood\n")

    def test_hidden_and_skipped_directories_are_never_searched(self):
        for rel in ["t/.env", "t/.hidden/x.txt", "t/build/x.txt", "t/node_modules/m.js",
                    "t/.git/config", "t/Build/x.txt", "t/ok.txt"]:
            self.write(rel, b"needle\n")
        out, err = self.search(self.path("t"), "needle")
        self.assertEqual(out, f"{self.path('t')}/Build/x.txt:1: needle\n"
                              f"{self.path('t')}/ok.txt:1: needle\n".encode())

    def test_stops_at_5000_hits_in_sorted_file_order(self):
        self.write("t/b/second.txt", b"".join(b"hit %d\n" % i for i in range(3000)))
        self.write("t/a/first.txt", b"".join(b"hit %d\n" % i for i in range(4000)))
        self.write("t/c/third.txt", b"hit after the cap\n")  # never read
        out, err = self.search(self.path("t"), "hit")
        lines = out.splitlines()
        self.assertEqual(len(lines), 5000)
        self.assertEqual(lines[3999], f"{self.path('t')}/a/first.txt:4000: hit 3999".encode())
        self.assertEqual(lines[-1], f"{self.path('t')}/b/second.txt:1000: hit 999".encode())
        self.assertEqual(err, CAP_NOTICE + b"-- 5000 result(s)\n")

    def test_files_that_are_not_read(self):
        big_line = b"x" * (8 * 1024 * 1024 - 6) + b"match\n"  # exactly 8 MiB
        self.write("t/a-one-line-8mib.txt", big_line)
        self.write("t/b-over-cap.txt", b"match\n" + b"y" * (8 * 1024 * 1024))
        self.write("t/c-binary.txt", b"match\n\0")
        self.write("t/d-utf16.txt", "match\n".encode("utf-16"))
        self.write("t/e-ok.txt", b"match\n")
        os.mkfifo(self.path("t/f-fifo"))
        out, err = self.search(self.path("t"), "match")
        self.assertEqual([l.split(b":")[0] for l in out.splitlines()],
                         [self.path("t/a-one-line-8mib.txt").encode(),
                          self.path("t/e-ok.txt").encode()])
        self.assertEqual(out.splitlines()[0], self.path("t/a-one-line-8mib.txt").encode()
                         + b":1: " + big_line[:-1])
        self.assertEqual(err, b"-- 2 result(s)\n")

    def test_missing_root_and_empty_tree_give_zero(self):
        os.mkdir(self.path("empty"))
        missing = self.path("missing")
        warning = b"warning: " + missing.encode() + b": no such file or directory\n"
        for root, err in [(missing, warning), (self.path("empty"), b"")]:
            with self.subTest(root=root):
                self.assertEqual(self.search(root, "x"), (b"", err + b"-- 0 result(s)\n"))

    def test_root_that_is_a_file(self):
        self.write(".dotfile", b"x\n")
        out, _ = self.search(".dotfile", "x")
        self.assertEqual(out, b".dotfile:1: x\n")

    def test_bad_pattern(self):
        self.write("t/a.txt", b"(\n")
        for pattern in ["(", "a[", "x{2,1}"]:
            with self.subTest(pattern=pattern):
                r = self.run_console("search", self.path("t"), pattern)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, b"")
                self.assertTrue(r.stderr.startswith(b"bad regex: "), r.stderr)
                self.assertEqual(r.stderr.count(b"\n"), 1)
        r = self.run_console("search", self.path("t"), "(", "--no-find-regex")
        self.assertEqual((r.returncode, r.stderr), (0, b"-- 1 result(s)\n"))

    def test_pattern_the_matcher_refuses(self):
        # A pattern is UTF-8, and repeat counts stop at 65535; a Latin-1
        # file is searched for a byte with the \xHH escape.
        self.write("t/a.txt", "caf\xe9\n".encode("latin-1"))
        not_utf8 = (b"bad regex: the pattern is not valid UTF-8 (write a byte "
                    b"that is no part of a character as \\xHH)\n")
        too_big = (b"bad regex: number too big in {} quantifier: the largest "
                   b"this matcher takes is 65535\n")
        for pattern, message in [(b"caf\xe9", not_utf8), (b"a{65536}", too_big)]:
            for command in [["search"], ["replace"], ["replace", "--apply"]]:
                with self.subTest(pattern=pattern, command=command):
                    args = [command[0], self.path("t"), pattern] + (
                        ["x"] + command[1:] if command[0] == "replace" else [])
                    r = self.run_console(*args)
                    self.assertEqual((r.returncode, r.stdout, r.stderr),
                                     (2, b"", message))
        self.assertEqual(self.read("t/a.txt"), "caf\xe9\n".encode("latin-1"))
        self.assertEqual(self.backup_dirs(), [])
        out, _ = self.search(self.path("t"), "caf\\xe9")
        self.assertEqual(out, self.path("t/a.txt").encode() + b":1: caf\xe9\n")

    def test_odd_file_names_are_printed_as_bytes(self):
        os.mkdir(self.path("t"))
        root = self.path("t").encode()
        names = [b"caf\xe9.txt", b"with space.txt", b"line\nfeed.txt", b"\xff\xfe"]
        for n in names:
            with open(root + b"/" + n, "wb") as f:
                f.write(b"needle\n")
        out, err = self.search(self.path("t"), "needle")
        # Bytes that are no UTF-8 stay as they are; a line feed is escaped.
        want = b"".join(root + b"/" + n.replace(b"\n", b"\\n") +
                        b":1: needle\n" for n in sorted(names))
        self.assertEqual(out, want)
        self.assertEqual(err, b"-- 4 result(s)\n")

    def test_write_error_on_standard_output_is_reported(self):
        self.write("t/a.txt", b"needle\n")
        for args in [["search", self.path("t"), "needle"],
                     ["replace", self.path("t"), "needle", "pin"],
                     ["replace", self.path("t"), "needle", "pin", "--apply"],
                     ["--version"], []]:
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    r = self.run_console(*args, stdout=full)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(b"cannot write standard output", r.stderr)
        # The preview could not be shown, so --apply wrote nothing.
        self.assertEqual(self.read("t/a.txt"), b"needle\n")
        self.assertEqual(self.backup_dirs(), [])


class MatcherLimitTest(ConsoleCase):
    """A line on which the matcher gives up is reported, never taken for a
    line without a match, and never rewritten."""

    PATTERN = "(a|a)*c|ok"  # exponential on a long run of "a"

    def setUp(self):
        super().setUp()
        self.old = b"ok 1\n" + b"a" * 60 + b"\nok 3\n"
        self.file = self.write("t/a.txt", self.old)
        self.warning = f"warning: {self.file}:2: pattern too complex for this line, skipped\n"

    def test_search_warns_and_goes_on(self):
        r = self.run_console("search", self.path("t"), self.PATTERN)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, f"{self.file}:1: ok 1\n{self.file}:3: ok 3\n".encode())
        self.assertEqual(r.stderr, (self.warning + "-- 2 result(s)\n").encode())

    def test_replace_warns_and_keeps_the_line(self):
        r = self.run_console("replace", self.path("t"), self.PATTERN, "X", "--apply")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(self.warning.encode(), r.stderr)
        self.assertEqual(self.read("t/a.txt"), b"X 1\n" + b"a" * 60 + b"\nX 3\n")
