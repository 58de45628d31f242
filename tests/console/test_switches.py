"""torvane-console: command lines read as grep reads them, and the output
forms the switches ask for (-l, -c, context, colour, JSON, --max-count,
--threads)."""

import base64
import json
import os
import pty
import re
import subprocess

from support import BIN, CAP_NOTICE, ConsoleCase

ESCAPE = re.compile(rb"\x1b\[[0-9;]*m")


class ArgumentsTest(ConsoleCase):
    def setUp(self):
        super().setUp()
        self.write("t/a.txt", b"Foo bar\nfoobar\n-x dash\n")
        self.root = self.path("t")
        self.a = self.root + "/a.txt"

    def test_switches_before_between_and_after_the_operands(self):
        want = f"{self.a}:1: Foo bar\n".encode()
        for args in (["-iw", self.root, "foo"], [self.root, "-i", "-w", "foo"],
                     [self.root, "foo", "--ignore-case", "--word-regexp"],
                     ["-w", self.root, "-i", "foo"], ["-wi", self.root, "foo"]):
            with self.subTest(args=args):
                r = self.run_console("search", *args)
                self.assertEqual((r.returncode, r.stdout), (0, want), r.stderr)

    def test_double_dash_ends_the_switches(self):
        r = self.run_console("search", self.root, "--", "-x")
        self.assertEqual(r.stdout, f"{self.a}:3: -x dash\n".encode())
        r = self.run_console("replace", "--", self.root, "-x", "-y")
        self.assertEqual(r.stdout, f"--- {self.a}:3\n- -x dash\n+ -y dash\n".encode())
        # "-" alone is an operand.
        r = self.run_console("replace", self.root, "dash", "-")
        self.assertIn(b"+ -x -\n", r.stdout)

    def test_bad_switches_are_errors_that_write_nothing(self):
        cases = [
            (["--ignore-cas"], b"unknown switch --ignore-cas (try --help)\n"),
            (["--aply"], b"unknown switch --aply (try --help)\n"),
            (["--aply=1"], b"unknown switch --aply (try --help)\n"),
            (["-iq"], b"unknown switch -q (try --help)\n"),
            (["-g"], b"switch -g needs a value (GLOB)\n"),
            (["--color", "blue"], b"--color: unknown word 'blue' (auto, always or never)\n"),
            (["--threads", "0"], b"--threads: '0' is not a whole number from 1 to 256\n"),
            (["--apply=yes"], b"switch --apply takes no value\n"),
            (["--threads"], b"switch --threads needs a value (N)\n"),
            (["-l"], b"switch -l does not apply to this command\n"),
            (["--context=2"], b"switch --context does not apply to this command\n"),
            (["--hidden"], b"switch --hidden does not apply to this command\n"),
            (["extra"], b"unexpected argument extra (try --help)\n"),
        ]
        for extra, err in cases:
            with self.subTest(extra=extra):
                r = self.run_console("replace", self.root, "foo", "X", "--apply", *extra)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (2, b"", err))
        self.assertEqual(self.read("t/a.txt"), b"Foo bar\nfoobar\n-x dash\n")
        self.assertEqual(self.backup_dirs(), [])
        for extra in (["-C", "x"], ["-C", "-1"], ["-A", "1x"], ["--max-count", "-1"], ["-m"],
                      ["--json", "-l"], ["-l", "-c"], ["--colour=sometimes"]):
            with self.subTest(extra=extra):
                r = self.run_console("search", self.root, "foo", *extra)
                self.assertEqual((r.returncode, r.stdout), (2, b""), r.stderr)
                self.assertTrue(r.stderr.endswith(b"\n") and r.stderr.count(b"\n") == 1)

    def test_replace_needs_its_replacement(self):
        r = self.run_console("replace", self.root, "foo", "--apply")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, b"replace needs REPL; an empty one is given as ''\n"
                         b"usage: --cli search|replace ROOT PATTERN [REPL] [flags]\n")
        self.assertEqual(self.backup_dirs(), [])
        r = self.run_console("replace", self.root, "foo", "", "--apply")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("t/a.txt"), b"Foo bar\nbar\n-x dash\n")

    def test_archive_commands_read_the_same_way(self):
        for args, err in (
                (["archive-search", self.root, "foo", "--bogus"],
                 b"unknown switch --bogus (try --help)\n"),
                (["archive-replace", self.root, "foo", "--aply"],
                 b"unknown switch --aply (try --help)\n"),
                (["archive-search", self.root, "foo", "-C", "1"],
                 b"switch -C does not apply to this command\n"),
                (["archive-replace", self.root, "foo", "--apply"],
                 b"usage: archive-replace ROOT PATTERN REPL [--apply] [toggles]\n")):
            with self.subTest(args=args):
                r = self.run_console(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (2, b"", err))


class OutputFormsTest(ConsoleCase):
    def setUp(self):
        super().setUp()
        self.write("t/a.txt", b"".join(b"line %d%s\n" % (n, b" hit" if n in (3, 4, 9) else b"")
                                       for n in range(1, 13)))
        self.write("t/b/c.txt", b"hit first\nsecond\r\nthird hit")
        self.write("t/d.txt", b"nothing\n")
        self.root = self.path("t")
        self.a = self.root + "/a.txt"
        self.c = self.root + "/b/c.txt"

    def search(self, *args):
        r = self.run_console("search", self.root, "hit", *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.decode()

    def test_files_with_matches_and_counts(self):
        self.assertEqual(self.search("-l"), f"{self.a}\n{self.c}\n")
        self.assertEqual(self.search("--count"), f"{self.a}:3\n{self.c}:2\n")
        self.assertEqual(self.search("-c", "-m", "1"), f"{self.a}:1\n{self.c}:1\n")
        r = self.run_console("search", "-li", self.root, "HIT")
        self.assertEqual(r.stdout.decode(), f"{self.a}\n{self.c}\n")
        self.assertEqual(r.stderr, b"-- 2 result(s)\n")

    def test_context(self):
        a, c = self.a, self.c
        self.assertEqual(self.search("-A", "1"), (
            f"{a}:3: line 3 hit\n{a}:4: line 4 hit\n{a}-5- line 5\n--\n"
            f"{a}:9: line 9 hit\n{a}-10- line 10\n--\n"
            f"{c}:1: hit first\n{c}-2- second\r\n{c}:3: third hit\n"))
        self.assertEqual(self.search("-B2", "-g", "a.txt"), (
            f"{a}-1- line 1\n{a}-2- line 2\n{a}:3: line 3 hit\n{a}:4: line 4 hit\n--\n"
            f"{a}-7- line 7\n{a}-8- line 8\n{a}:9: line 9 hit\n"))
        # Groups that touch run together; the file's ends bound them.
        self.assertEqual(self.search("--context=4", "-g", "a.txt"), "".join(
            f"{a}{':' if n in (3, 4, 9) else '-'}{n}{':' if n in (3, 4, 9) else '-'}"
            f" line {n}{' hit' if n in (3, 4, 9) else ''}\n" for n in range(1, 13)))
        # --max-count stops a file, and its trailing context is still printed.
        self.assertEqual(self.search("-m1", "-A1", "-g", "a.txt"),
                         f"{a}:3: line 3 hit\n{a}-4- line 4 hit\n")

    def test_colour(self):
        plain = self.search("-C1")
        coloured = self.run_console("search", self.root, "hit", "-C1",
                                    "--color=always").stdout
        self.assertIn(b"\x1b[35m" + self.a.encode() + b"\x1b[0m:\x1b[32m3\x1b[0m: "
                      b"line 3 \x1b[1;31mhit\x1b[0m\n", coloured)
        self.assertEqual(ESCAPE.sub(b"", coloured).decode(), plain)
        self.assertEqual(self.search("--color", "never"), self.search())
        # auto: colour on a terminal only, and not with NO_COLOR set.
        self.assertNotIn("\x1b", self.search())
        for no_color, coloured_out in (("", True), ("1", False)):
            with self.subTest(no_color=no_color):
                self.assertEqual(b"\x1b[" in self.on_terminal(no_color), coloured_out)
        # A replace preview: the old line red, the new one green.
        r = self.run_console("replace", self.c, "first", "1st", "--color=always")
        self.assertEqual(r.stdout, b"--- \x1b[35m" + self.c.encode() + b"\x1b[0m:\x1b[32m1"
                         b"\x1b[0m\n\x1b[31m- hit first\x1b[0m\n\x1b[32m+ hit 1st\x1b[0m\n")

    def on_terminal(self, no_color):
        """What the search prints with standard output on a terminal."""
        main, sub = pty.openpty()
        env = dict(os.environ, NO_COLOR=no_color)
        p = subprocess.Popen([BIN, "search", self.root, "hit"], stdout=sub,
                             stderr=subprocess.DEVNULL, env=env)
        os.close(sub)
        out = b""
        while True:
            try:
                chunk = os.read(main, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        p.wait(timeout=60)
        os.close(main)
        return out

    def test_json(self):
        self.write("t/e\xff.txt".encode("latin-1").decode("utf-8", "surrogateescape"),
                   b"bad \xfe hit\n")
        lines = [json.loads(l) for l in self.search("--json", "-A1").splitlines()]
        self.assertEqual(lines[0], {"type": "match", "path": self.a, "line": 3,
                                    "text": "line 3 hit",
                                    "submatches": [{"start": 7, "end": 10}]})
        self.assertEqual(lines[2], {"type": "context", "path": self.a, "line": 5,
                                    "text": "line 5"})
        self.assertEqual(lines[6]["text"], "second\r")
        bad = [l for l in lines if "path_bytes" in l]
        self.assertEqual(len(bad), 1)
        self.assertEqual(base64.b64decode(bad[0]["path_bytes"]),
                         self.root.encode() + b"/e\xff.txt")
        self.assertEqual(base64.b64decode(bad[0]["text_bytes"]), b"bad \xfe hit")
        self.assertEqual(bad[0]["submatches"], [{"start": 6, "end": 9}])
        self.assertEqual(lines[-1], {"type": "summary", "matches": 6, "files": 3})
        r = self.run_console("replace", self.c, "hit", "HIT", "--json")
        self.assertEqual([json.loads(l) for l in r.stdout.splitlines()], [
            {"type": "change", "path": self.c, "line": 1, "old": "hit first",
             "new": "HIT first"},
            {"type": "change", "path": self.c, "line": 3, "old": "third hit",
             "new": "third HIT"},
            {"type": "summary", "matches": 2, "files": 1}])

    def test_forms_at_the_cap_on_a_file_root_and_a_missing_root(self):
        self.write("big/x.txt", b"hit\n" * 7000)
        big = self.path("big")
        r = self.run_console("search", big, "hit", "-c", "--threads", "3")
        self.assertEqual((r.stdout, r.stderr),
                         (f"{big}/x.txt:5000\n".encode(), CAP_NOTICE + b"-- 5000 result(s)\n"))
        r = self.run_console("search", big, "hit", "--json")
        self.assertEqual(json.loads(r.stdout.splitlines()[-1]),
                         {"type": "summary", "matches": 5000, "files": 1})
        r = self.run_console("search", self.c, "hit", "-l", "-g", "*.py")
        self.assertEqual(r.stdout, f"{self.c}\n".encode())
        r = self.run_console("search", self.path("nope"), "hit", "--json", "-C2")
        self.assertEqual((r.returncode, r.stdout), (0, b'{"type":"summary","matches":0,"files":0}\n'))
        self.assertIn(b"no such file or directory", r.stderr)

    def test_combinations_with_the_older_switches(self):
        self.write("t/f.txt", b"a.c abc\nA.C word\nxa.cx\n")
        f = self.path("t/f.txt")
        cases = [
            # Literal text: the dot is no wildcard.
            (["--no-find-regex", "-c"], "a.c", f"{f}:2\n"),
            (["--no-find-regex", "-ic"], "a.c", f"{f}:3\n"),
            (["-w", "--json"], "a.c", None),
            (["-iw", "-A1"], "a.c", f"{f}:1: a.c abc\n{f}:2: A.C word\n{f}-3- xa.cx\n"),
        ]
        for switches, pattern, want in cases:
            with self.subTest(switches=switches):
                r = self.run_console("search", f, pattern, *switches)
                self.assertEqual(r.returncode, 0, r.stderr)
                if want is not None:
                    self.assertEqual(r.stdout.decode(), want)
        r = self.run_console("search", f, "a.c", "-w", "--json")
        first = json.loads(r.stdout.splitlines()[0])
        # Regex: "a.c" matches "a.c" and "abc" as whole words.
        self.assertEqual(first["submatches"], [{"start": 0, "end": 3}, {"start": 4, "end": 7}])

    def test_threads_switch_gives_the_same_output(self):
        for n in range(30):
            self.write("t/many/f%02d.txt" % n, b"hit %d\n" % n * (n % 4))
        want = self.search("-C1", "--threads", "1")
        for threads in ("2", "7"):
            with self.subTest(threads=threads):
                self.assertEqual(self.search("-C1", "--threads", threads), want)
