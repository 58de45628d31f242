"""archive-replace inside a zip on the rows of the replacement table of text
past ASCII that the helper's dialect reads alike: whole characters are
replaced, and the member stays UTF-8."""

import os
import sys
import unittest

from support import ArchiveTest, read_members, zip_of

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "text"))
import utf8_table  # noqa: E402


class Utf8Table(ArchiveTest):
    def test_archive_replace_gives_what_ecmascript_replace_gives(self):
        rows = utf8_table.rows("all")
        self.assertGreater(len(rows), 20)
        for n, row in enumerate(rows):
            with self.subTest(line=row.line, find=row.find, flags=row.flags):
                path = self.put("r%d/t.zip" % n, zip_of({"t.txt": row.line + b"\n"}))
                rc, _, err = self.console("archive-replace", "root/r%d" % n, row.find,
                                          row.repl, "--apply", *utf8_table.switches(row))
                self.assertEqual(rc, 0, err)
                data, _ = read_members(path, "zip")
                self.assertEqual(data["t.txt"], row.want + b"\n")
                data["t.txt"].decode("utf-8")


if __name__ == "__main__":
    unittest.main()
