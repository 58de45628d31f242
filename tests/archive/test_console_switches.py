"""torvane-console archive-search and archive-replace with the switches the
text commands share: switches anywhere, -l, -c, --color and --json."""

import json
import re

from support import ArchiveTest, zip_of

ESCAPE = re.compile(r"\x1b\[[0-9;]*m")


class ArchiveSwitches(ArchiveTest):
    def setUp(self):
        super().setUp()
        self.put("a.zip", zip_of({"src/a.txt": b"foo bar foo\nnone\n",
                                  "b.txt": b"Foo\n"}))

    def test_listing_forms(self):
        cases = [
            (["-l"], "root/a.zip!src/a.txt\n"),
            # Members in the archive's own order.
            (["-l", "-i"], "root/a.zip!src/a.txt\nroot/a.zip!b.txt\n"),
            (["-ic"], "root/a.zip!src/a.txt:1\nroot/a.zip!b.txt:1\n"),
        ]
        for switches, want in cases:
            with self.subTest(switches=switches):
                rc, out, err = self.console("archive-search", *switches, "root", "foo")
                self.assertEqual((rc, out), (0, want), err)

    def test_colour_and_json(self):
        rc, plain, _ = self.console("archive-search", "root", "foo")
        rc, coloured, _ = self.console("archive-search", "root", "foo", "--color=always")
        self.assertIn("foo bar foo", plain)
        self.assertIn("\x1b[1;31mfoo\x1b[0m bar \x1b[1;31mfoo\x1b[0m", coloured)
        self.assertEqual(ESCAPE.sub("", coloured), plain)
        rc, out, err = self.console("archive-search", "--json", "root", "foo")
        self.assertEqual([json.loads(l) for l in out.splitlines()], [
            {"type": "match", "path": "root/a.zip!src/a.txt", "line": 1,
             "text": "foo bar foo",
             "submatches": [{"start": 0, "end": 3}, {"start": 8, "end": 11}]},
            {"type": "summary", "matches": 2, "files": 1}])
        before = self.snapshot()
        rc, out, err = self.console("archive-replace", "root", "foo", "X", "--json")
        self.assertEqual([json.loads(l) for l in out.splitlines()], [
            {"type": "change", "path": "root/a.zip!src/a.txt", "line": 1,
             "old": "foo bar foo", "new": "X bar X"},
            {"type": "summary", "matches": 2, "files": 1}])
        self.assertEqual(self.snapshot(), before)
        rc, out, err = self.console("archive-replace", "root", "foo", "X", "--json",
                                    "--apply")
        self.assertEqual(rc, 0, err)
        objects = [json.loads(l) for l in out.splitlines()]
        self.assertEqual([o["type"] for o in objects],
                         ["change", "summary", "report", "verified"])
        self.assertEqual(objects[2]["replacements"], 2)
