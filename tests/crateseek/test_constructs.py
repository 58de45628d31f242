"""The construct table and the constructs command."""

import gzip
import unittest

from support import CrateseekTest, tar_bytes


class ConstructsTest(CrateseekTest):
    # construct, a line it matches, what it matches there, a near miss.
    SAMPLES = [
        ("html-tag", "see <a class=x> here", "<a class=x>", "if a < b > c"),
        ("html-link", 'x href = "/p?q=1" y', 'href = "/p?q=1"',
         "x href=/p y"),
        ("if", "  } else if (a) {", "if (", "elif (a):"),
        ("for-loop", "for(i=0;;)", "for(", "format(x)"),
        ("while-loop", "do {} while (1);", "while (", "meanwhile (x)"),
        ("function", "async function load() {", "function load",
         "functional style"),
        ("class", "class Foo(Base):", "class Foo", "subclass Foo"),
        ("import", "#include <stdio.h>", "#include <stdio.h>",
         "x = import_module"),
        ("todo", "x = 1  # FIXME later", "FIXME later", "todo: lower case"),
        ("url", 'go to https://example.org/a?b=c"', "https://example.org/a?b=c",
         "ftp://example.org/"),
        ("email", "mail a.b+c@host-x.example.com now",
         "a.b+c@host-x.example.com", "root@localhost"),
        ("ipv4", "addr 10.0.255.1 up", "10.0.255.1", "only 10.0.255 here"),
        ("version", "release v1.2.3 done", "v1.2.3", "build 12 done"),
        ("hex", "mask 0xFFab0 set", "0xFFab0", "size 10x5"),
        ("assignment", "  total = a + b", "  total = a + b", "a == b"),
        ("comment", "   // a note", "   // a note", "x = 1 // late"),
        ("sql", "q = 'SELECT * FROM t'", "SELECT * FROM t'",
         "select lower case"),
        ("secret-word", "PASSWORD: hunter2", "PASSWORD: hunter2",
         "passwords=1"),
    ]

    def listing(self):
        proc = self.run_cs("constructs")
        self.assertEqual((proc.returncode, proc.err), (0, ""))
        self.assertTrue(proc.out.endswith("\n"))
        rows = [line.split("\t") for line in proc.out.splitlines()]
        for row in rows:
            self.assertEqual(len(row), 2, row)
        return rows

    def test_listing_names_every_construct_in_name_order(self):
        names = [name for name, _ in self.listing()]
        self.assertEqual(names, sorted(name for name, *_ in self.SAMPLES))

    def test_each_listed_pattern_finds_its_sample_and_skips_its_miss(self):
        patterns = dict(self.listing())
        lines = [row[1] for row in self.SAMPLES] + \
            [row[3] for row in self.SAMPLES]
        path = self.put("samples.tar.gz", gzip.compress(tar_bytes(
            [("s.txt", "\n".join(lines).encode() + b"\n")])))
        misses = len(self.SAMPLES)
        for number, (name, _, expected, _) in enumerate(self.SAMPLES, 1):
            with self.subTest(construct=name):
                rc, doc = self.json_run("search", "--construct", name, path,
                                        "--mode", "content")
                found = [(h["line"], h["match"]) for h in doc["hits"]]
                self.assertIn((number, expected), found)
                self.assertNotIn(number + misses, [n for n, _ in found])
                # The listed text is the pattern that --construct uses.
                rc, doc = self.json_run("search", "-e", "--mode", "content",
                                        patterns[name], path)
                self.assertEqual(
                    [(h["line"], h["match"]) for h in doc["hits"]], found)

    def test_construct_replaces_the_pattern_and_keeps_its_flags(self):
        path = self.put("s.gz", gzip.compress(
            b"user Password: x\nno passwords=1\n// TODO fix\n"))
        for opts in ([], ["-i"], ["-w"], ["-w", "-i"]):
            with self.subTest(opts=opts):
                rc, doc = self.json_run("search", "--construct",
                                        "secret-word", *opts, path)
                self.assertEqual([h["line"] for h in doc["hits"]], [1])
        # With one positional argument it is the path; with two the
        # pattern is ignored.
        rc, doc = self.json_run("search", "--construct", "todo", path)
        self.assertEqual([h["match"] for h in doc["hits"]], ["TODO fix"])
        rc, doc = self.json_run("search", "ignored", path, "--construct",
                                "todo")
        self.assertEqual([h["match"] for h in doc["hits"]], ["TODO fix"])
        rc, doc = self.json_run("search", "--construct", "todo", "", path)
        self.assertEqual([h["match"] for h in doc["hits"]], ["TODO fix"])


if __name__ == "__main__":
    unittest.main()
