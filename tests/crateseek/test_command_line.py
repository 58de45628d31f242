"""The command line: options, filters, context, statuses and encodings."""

import gzip
import io
import os
import tarfile
import unittest

from support import CrateseekTest, zip_bytes


class CommandLineTest(CrateseekTest):
    def setUp(self):
        super().setUp()
        self.path = self.put("m.zip", zip_bytes([
            ("src/main.c", b"int main() {\n  if (x) return -1;\n"
                           b"  // TODO: fix Needle\n}\n"),
            ("docs/Needle.TXT", b"nothing to see\n"),
            ("docs/notes.txt", b"a\nb\nNeedle\nc\nd\n"),
            ("bin/blob.dat", b"\x00\x01Needle"),
        ]))

    def hits(self, *args):
        rc, doc = self.json_run("search", *args)
        return rc, [(h["member"], h["kind"], h["line"], h["column"])
                    for h in doc["hits"]]

    def test_options_anywhere_and_double_dash(self):
        p = self.path
        orders = [
            ["search", "-i", "--mode", "content", "needle", p],
            ["search", "needle", p, "-i", "--mode", "content"],
            ["search", "needle", "--mode", "content", p, "-i"],
            ["search", "--mode=content", "needle", "-i", p],
        ]
        outputs = {self.run_cs(*args).out for args in orders}
        self.assertEqual(len(outputs), 1, outputs)
        self.assertEqual(outputs.pop().count("\n"), 2)
        # After "--" a dashed argument is the pattern; "-1" is in main.c.
        for dashed in ("-1", "-1;"):
            with self.subTest(pattern=dashed):
                proc = self.run_cs("search", "--mode", "content", "--",
                                   dashed, p)
                self.assertEqual(proc.out,
                                 p + "!src/main.c:2:17: if (x) return -1;\n")
        # A value that begins with a dash stays the option's value.
        proc = self.run_cs("search", "x", p, "--ext", "-nothing")
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.out, "")

    def test_mode_glob_ext_and_sizes(self):
        p = self.path
        cases = [
            (["--mode", "name"], [("docs/Needle.TXT", "name", 0, 6)]),
            (["--mode", "content"], [("src/main.c", "content", 3, 16),
                                     ("docs/notes.txt", "content", 3, 1)]),
            ([], [("src/main.c", "content", 3, 16),
                  ("docs/Needle.TXT", "name", 0, 6),
                  ("docs/notes.txt", "content", 3, 1)]),
            (["--binary", "--mode", "content"],
             [("src/main.c", "content", 3, 16),
              ("docs/notes.txt", "content", 3, 1),
              ("bin/blob.dat", "content", 1, 3)]),
            (["--name-glob", "docs/*"], [("docs/Needle.TXT", "name", 0, 6),
                                         ("docs/notes.txt", "content", 3, 1)]),
            (["--name-glob", "*.c"], [("src/main.c", "content", 3, 16)]),
            (["--name-glob", "*.txt"], [("docs/notes.txt", "content", 3, 1)]),
            (["--ext", "txt"], [("docs/Needle.TXT", "name", 0, 6),
                                ("docs/notes.txt", "content", 3, 1)]),
            (["--ext", ".C", "--ext", "dat", "--binary"],
             [("src/main.c", "content", 3, 16),
              ("bin/blob.dat", "content", 1, 3)]),
            (["--min-size", "15", "--max-size", "15"],
             [("docs/Needle.TXT", "name", 0, 6),
              ("docs/notes.txt", "content", 3, 1)]),
            (["--max-size", "10", "--binary"],
             [("bin/blob.dat", "content", 1, 3)]),
            (["--max-results", "2"], [("src/main.c", "content", 3, 16),
                                      ("docs/Needle.TXT", "name", 0, 6)]),
            (["-w", "--mode", "content"], None),
        ]
        for opts, expected in cases:
            with self.subTest(opts=opts):
                pattern = ["Need"] if "-w" in opts else ["Needle"]
                rc, got = self.hits(*pattern, p, *opts)
                self.assertEqual(got, expected or [])
                self.assertEqual(rc, 0 if expected else 1)

    def test_context_lines(self):
        rc, doc = self.json_run("search", "Needle", self.path, "-C", "1",
                                "--name-glob", "*notes*")
        self.assertEqual([h["context"] for h in doc["hits"]], ["b | Needle | c"])
        rc, doc = self.json_run("search", "Needle", self.path, "-C5",
                                "--name-glob", "*notes*")
        self.assertEqual(doc["hits"][0]["context"], "a | b | Needle | c | d")
        rc, doc = self.json_run("search", "-e", "^a$", self.path, "-C", "2",
                                "--name-glob", "*notes*")
        self.assertEqual(doc["hits"][0]["context"], "a | b | Needle")
        # Matches are cut to 200 characters, a context line to 300 and
        # joined context lines to 500.
        long_line = "  " + "x" * 100 + "Needle" + "y" * 600 + "  "
        p = self.put("long.gz", gzip.compress(
            f"{'a' * 400}\n{long_line}\n".encode()))
        rc, doc = self.json_run("search", "-e", "Needle.*", p)
        hit = doc["hits"][0]
        self.assertEqual(hit["match"], ("Needle" + "y" * 600)[:200])
        self.assertEqual(hit["context"], long_line.strip()[:300])
        rc, doc = self.json_run("search", "-e", "Needle.*", p, "-C", "1")
        self.assertEqual(doc["hits"][0]["context"],
                         ("a" * 400 + " | " + long_line.strip())[:500])

    def test_max_results_ends_each_walk(self):
        # Once the cap is reached, the rest of the input is not walked, and
        # every later input stops after its first member.
        first = self.put("one.zip", zip_bytes(
            [("a.txt", b"Needle"), ("b.txt", b"Needle"), ("c.txt", b"x")]))
        second = self.put("two.zip", zip_bytes(
            [("d.txt", b"Needle"), ("e.txt", b"Needle")]))
        rc, doc = self.json_run("search", "Needle", first, second,
                                "--max-results", "1", "--mode", "content")
        self.assertEqual(rc, 0)
        self.assertEqual([h["member"] for h in doc["hits"]], ["a.txt"])
        self.assertEqual(doc["stats"], {"members": 2, "bytes": 12,
                                        "archives": 2})

    def test_line_boundaries_and_columns(self):
        text = "x\r\ny Needle\rz\x0cNeedle \u2028é Needle\n".encode()
        p = self.put("lines.txt.gz", gzip.compress(text))
        rc, doc = self.json_run("search", "Needle", p)
        self.assertEqual([(h["line"], h["column"], h["context"])
                          for h in doc["hits"]],
                         [(2, 3, "y Needle"), (4, 1, "Needle"),
                          (5, 3, "é Needle")])
        rc, doc = self.json_run("search", "-e", "^Needle", p)
        self.assertEqual([h["line"] for h in doc["hits"]], [4])

    def test_line_anchors_and_matches_across_lines(self):
        text = (b"ab\r\nxab ab\r\na\nb\n\nend ab\n")
        p = self.put("anchors.gz", gzip.compress(text))
        cases = [
            (["ab"], [(1, 1), (2, 2), (2, 5), (6, 5)]),
            (["-e", "ab$"], [(1, 1), (2, 5), (6, 5)]),
            (["-e", "^ab"], [(1, 1)]),
            (["-e", r"a\s+b"], []),          # never across a line end
            (["-e", "^$"], [(5, 1)]),        # the empty line, nothing more
            # Repeats that never give back what they took, even a line end.
            (["-e", r"b(?>\s*)$"], [(1, 2), (2, 6), (4, 1), (6, 6)]),
            (["-e", r"b\s*+$"], [(1, 2), (2, 6), (4, 1), (6, 6)]),
            (["-w", "ab"], [(1, 1), (2, 5), (6, 5)]),
            (["-i", "AB"], [(1, 1), (2, 2), (2, 5), (6, 5)]),
        ]
        for opts, expected in cases:
            with self.subTest(opts=opts):
                rc, doc = self.json_run("search", *opts, p, "--mode",
                                        "content")
                self.assertEqual([(h["line"], h["column"])
                                  for h in doc["hits"]], expected)

    def test_exit_statuses_and_messages(self):
        p = self.path
        cases = [
            (["search", "Needle", p], 0, None),
            (["search", "absent-text", p], 1, None),
            # A named input that is not there: not searched, so no "no match".
            (["search", "Needle", os.path.join(self.dir, "missing.zip")], 2,
             None),
            (["search", "Needle", os.path.join(self.dir, "missing.zip"), p], 2,
             None),
            (["list", self.put("plain.txt", b"Needle")], 2, None),
            # Negative counts are refused, not taken.
            (["search", "-C", "-1", "x", p], 2, "usage: "),
            (["search", "--context=-2", "x", p], 2, "usage: "),
            (["search", "--max-depth", "-1", "x", p], 2, "usage: "),
            (["search", "--max-results", "-5", "x", p], 2, "usage: "),
            (["search", "--max-member", "-1", "x", p], 2, "usage: "),
            # Encodings that do not turn bytes into text are refused.
            (["search", "--encoding", "idna", "x", p], 2, "usage: "),
            (["search", "--encoding", "undefined", "x", p], 2, "usage: "),
            (["search", "--encoding", "punycode", "x", p], 2, "usage: "),
            (["search", "--encoding", "utf-16", "absent-text", p], 1, None),
            (["list", p], 0, None),
            (["list", self.put("empty.zip", zip_bytes([]))], 1, None),
            (["search", p], 2, "search requires a pattern or --construct\n"),
            (["search", "", p], 2, "search requires a pattern or --construct\n"),
            (["search", "-e", "a(b", p], 2, "bad regex: "),
            (["extract", "Needle", p], 2,
             "extract requires --extract DIR (explicit; default is "
             "read-only)\n"),
            (["search", "--mode", "bogus", "x", p], 2, "usage: "),
            (["search", "-C", "many", "x", p], 2, "usage: "),
            (["search", "--frobnicate", "x", p], 2, "usage: "),
            (["search"], 2, "usage: "),
            (["search", "--encoding", "no-such-codec", "x", p], 2, "usage: "),
            (["search", "--encoding", "rot13", "x", p], 2, "usage: "),
            ([], 2, "usage: "),
            (["formats"], 0, None),
            (["constructs"], 0, None),
        ]
        for args, status, err in cases:
            with self.subTest(args=args):
                proc = self.run_cs(*args)
                self.assertEqual(proc.returncode, status, proc.err)
                if err:
                    self.assertTrue(
                        (proc.err + proc.out).startswith(err) or
                        err in proc.err, proc.err)
        proc = self.run_cs("search", "--encoding", "no-such-codec", "x", p)
        self.assertIn("no-such-codec", proc.err)
        proc = self.run_cs("search", "Needle", p, "/nonexistent/x.zip")
        self.assertEqual(proc.returncode, 2)
        self.assertEqual(proc.out.count("\n"), 3)
        self.assertIn("No such file or directory", proc.err)
        self.assertTrue(proc.err.endswith(
            "# 2 archive(s), 4 member(s), 3 hit(s), 1 warning(s)\n"), proc.err)

    def test_help_and_version(self):
        proc = self.run_cs("-h")
        self.assertEqual(proc.returncode, 0)
        self.assertIn("vantor-crateseek: search inside archives without "
                      "extracting them.", proc.out)
        proc = self.run_cs("search", "--help")
        self.assertEqual(proc.returncode, 0)
        self.assertIn("--max-member", proc.out)
        self.assertEqual(self.run_cs("list", "--version", "x").returncode, 2)

    def test_encodings(self):
        p = self.put("l1.txt.gz", gzip.compress("caf\xe9 Needle\n".encode(
            "latin-1")))
        rc, doc = self.json_run("search", "Needle", p, "--encoding", "latin-1")
        self.assertEqual(doc["hits"][0]["context"], "caf\xe9 Needle")
        rc, doc = self.json_run("search", "Needle", p)
        self.assertEqual(doc["hits"][0]["context"], "caf\ufffd Needle")

    def test_csv_gives_its_warnings_on_standard_error(self):
        broken = self.put("broken.zip", b"PK\x03\x04 not really a zip")
        missing = os.path.join(self.dir, "missing.zip")
        proc = self.run_cs("search", "Needle", self.path, broken, missing,
                           "--format", "csv")
        self.assertEqual(proc.returncode, 2)
        self.assertTrue(proc.out.startswith("archive,member,"), proc.out)
        self.assertEqual(len(proc.out.splitlines()), 4)
        warns = self.warnings(proc)
        self.assertEqual(len(warns), 2, proc.err)
        self.assertTrue(warns[0].startswith(broken + ": BadZipFile: "))
        self.assertIn(missing, warns[1])
        self.assertEqual(len(proc.err.splitlines()), 2)

    def test_names_that_are_no_utf8_or_hold_controls_print_escaped(self):
        # tar keeps a name that is no UTF-8 as it is. Such a byte, a line
        # feed or an escape in a name is shown escaped in text and CSV and
        # costs no other hit; JSON escapes it its own way.
        buf = io.BytesIO()
        with tarfile.open(fileobj=buf, mode="w",
                          format=tarfile.GNU_FORMAT,
                          encoding="latin-1") as tf:
            for name in ("caf\xe9.txt", "x\n/forged:1:1: line",
                         "e\x1b[31m.txt"):
                info = tarfile.TarInfo(name)
                info.size = 7
                tf.addfile(info, io.BytesIO(b"Needle\n"))
        p = self.put("odd.tar", buf.getvalue())
        shown = ["caf\\xe9.txt", "x\\n/forged:1:1: line",
                 "e\\x1b[31m.txt"]
        proc = self.run_cs("search", "Needle", self.path, p)
        self.assertEqual(proc.returncode, 0, proc.err)
        self.assertEqual(proc.out.splitlines()[-3:],
                         [f"{p}!{n}:1:1: Needle" for n in shown])
        self.assertEqual(proc.out.count("\n"), 6)
        proc = self.run_cs("search", "Needle", p, "--format", "csv")
        self.assertEqual(proc.returncode, 0, proc.err)
        self.assertEqual(proc.out.splitlines()[1:],
                         [f"{p},{n},0,1,1,Needle,Needle" for n in shown])
        proc = self.run_cs("list", p)
        self.assertEqual([line.split("\t")[0] for line in
                          proc.out.splitlines()], [f"{p}!{n}" for n in shown])
        rc, doc = self.json_run("search", "Needle", p)
        self.assertEqual(rc, 0)
        self.assertEqual(len(doc["hits"]), 3)


if __name__ == "__main__":
    unittest.main()
