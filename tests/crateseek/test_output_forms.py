"""The JSON, CSV and text outputs."""

import csv
import io
import unittest

from support import CrateseekTest, zip_bytes


class OutputFormsTest(CrateseekTest):
    def setUp(self):
        super().setUp()
        self.path = self.put("o.zip", zip_bytes([
            ("q.txt", b'say "Needle", then, Needle\n'),
            ("\u00fcber/Needle.txt", b"x\n")]))

    def test_json_document(self):
        rc, doc = self.json_run("search", "Needle", self.path)
        self.assertEqual(list(doc), ["stats", "errors", "members", "hits"])
        self.assertEqual(list(doc["stats"]), ["members", "bytes", "archives"])
        self.assertEqual(doc["stats"], {"members": 2, "bytes": 29,
                                        "archives": 1})
        self.assertEqual(doc["members"], [])
        self.assertEqual(list(doc["hits"][0]), [
            "archive", "member", "depth", "line", "column", "match",
            "context", "kind"])
        self.assertEqual([(h["member"], h["column"], h["kind"])
                          for h in doc["hits"]],
                         [("q.txt", 6, "content"), ("q.txt", 21, "content"),
                          ("\u00fcber/Needle.txt", 6, "name")])
        raw = self.run_cs("search", "Needle", self.path, "--format", "json")
        self.assertIn(b"\\u00fcber", raw.stdout)
        self.assertTrue(raw.stdout.isascii())
        rc, doc = self.json_run("list", self.path)
        self.assertEqual(doc["members"][1], {
            "archive": self.path, "path": "\u00fcber/Needle.txt", "size": 2,
            "depth": 0, "kind": "zip"})
        self.assertEqual(doc["hits"], [])

    def test_csv_rows(self):
        proc = self.run_cs("search", "Needle", self.path, "--format", "csv")
        self.assertEqual(proc.err, "")
        self.assertTrue(proc.stdout.endswith(b"\r\n"))
        rows = list(csv.reader(io.StringIO(proc.stdout.decode(), newline="")))
        self.assertEqual(rows[0], ["archive", "member", "depth", "line",
                                   "column", "match", "context"])
        self.assertEqual(rows[1], [self.path, "q.txt", "0", "1", "6", "Needle",
                                   'say "Needle", then, Needle'])
        self.assertIn(b'"say ""Needle"", then, Needle"', proc.stdout)
        self.assertEqual(len(rows), 4)
        proc = self.run_cs("list", self.path, "--format", "csv")
        self.assertEqual(proc.stdout, b"archive,member,depth,line,column,"
                                      b"match,context\r\n")

    def test_text_forms(self):
        proc = self.run_cs("list", self.path)
        self.assertEqual(proc.out, f"{self.path}!q.txt\t27\tdepth=0\tzip\n"
                                   f"{self.path}!\u00fcber/Needle.txt\t2\t"
                                   "depth=0\tzip\n")
        proc = self.run_cs("search", "Needle", self.path, "--mode", "name")
        self.assertEqual(proc.out, f"{self.path}!\u00fcber/Needle.txt: "
                                   "\u00fcber/Needle.txt\n")
        self.assertEqual(proc.err, "# 1 archive(s), 2 member(s), 1 hit(s), "
                                   "0 warning(s)\n")


if __name__ == "__main__":
    unittest.main()
