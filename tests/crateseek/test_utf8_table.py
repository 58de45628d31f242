"""crateseek search -e inside a zip on the rows of the replacement table of
text past ASCII that the core's dialect reads alike: the first match of a
line is the one ECMAScript finds, whole characters and all (each match is a
hit of its own)."""

import os
import sys
import unittest

from support import CrateseekTest, zip_bytes

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "text"))
import utf8_table  # noqa: E402


class Utf8Table(CrateseekTest):
    def test_search_finds_what_ecmascript_finds(self):
        rows = utf8_table.rows("all")
        self.assertGreater(len(rows), 20)
        for n, row in enumerate(rows):
            with self.subTest(line=row.line, find=row.find, flags=row.flags):
                path = self.put("t%d.zip" % n, zip_bytes([("t.txt", row.line + b"\n")]))
                rc, doc = self.json_run("search", "-e", *utf8_table.switches(row),
                                        row.find, path, "--mode", "content")
                matches = [h["match"] for h in doc["hits"]]
                if row.first is None:
                    self.assertEqual(matches, [])
                else:
                    self.assertEqual(matches[:1], [row.first.decode("utf-8")])


if __name__ == "__main__":
    unittest.main()
