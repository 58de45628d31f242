"""Which archives the helper's walk finds."""

import unittest

from support import ArchiveTest, zip_of


class Walk(ArchiveTest):

    def test_backup_directories_are_never_entered(self):
        # Even with hidden directories searched: a backup holds the only
        # copy of the old text, and an accept must never rewrite it.
        for rel in ("a.zip", ".hidden/b.zip",
                    ".torvane-backup-20260101-000000/0-a.zip",
                    "sub/.torvane-backup-20260101-000000-2/0-c.zip"):
            self.put(rel, zip_of({"m.txt": b"foo\n"}))
        rc, out, err = self.helper("gui-scan", "root", "foo", "bar", "1", "0",
                                   "0", "1", "0", "1", "1", "0")
        found = [line.split("\t")[1] for line in out.splitlines()
                 if line.startswith("ARCHIVE\t")]
        self.assertEqual(found, ["root/.hidden/b.zip", "root/a.zip"])
        self.assertTrue(out.endswith("END\t2\n"), out)


if __name__ == "__main__":
    unittest.main()
