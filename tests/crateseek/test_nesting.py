"""Archives inside archives: depths, labels and the directory walk."""

import gzip
import os
import unittest
import zipfile

from support import CrateseekTest, tar_bytes, zip_bytes, zst


class NestingTest(CrateseekTest):
    def setUp(self):
        super().setUp()
        inner = zip_bytes([("deep.txt", b"a Needle deep\n")],
                          zipfile.ZIP_STORED)
        mid = tar_bytes([("pkg/inner.zip", inner)])
        self.path = self.put("outer.zip", zip_bytes(
            [("mid.tar", mid), ("top.txt", b"top\n")]))

    def listing(self, *opts):
        rc, doc = self.json_run("list", self.path, *opts)
        return [(m["archive"], m["path"], m["depth"], m["kind"])
                for m in doc["members"]]

    def test_depths_and_labels(self):
        p = self.path
        self.assertEqual(self.listing(), [
            (p, "mid.tar", 0, "zip"),
            (p + "!mid.tar", "pkg/inner.zip", 1, "tar"),
            (p + "!mid.tar!pkg/inner.zip", "deep.txt", 2, "zip"),
            (p, "top.txt", 0, "zip")])
        proc = self.run_cs("search", "Needle", p)
        self.assertEqual(proc.out, p + "!mid.tar!pkg/inner.zip!deep.txt:1:3: "
                                       "a Needle deep\n")

    def test_depth_limit_and_no_nested(self):
        p = self.path
        self.assertEqual(self.listing("--max-depth", "1"), [
            (p, "mid.tar", 0, "zip"),
            (p + "!mid.tar", "pkg/inner.zip", 1, "tar"),
            (p, "top.txt", 0, "zip")])
        # The unopened inner zip is an archive by name: not searched as text.
        proc = self.run_cs("search", "Needle", p, "--max-depth", "1",
                           "--binary")
        self.assertEqual((proc.returncode, proc.out), (1, ""))
        self.assertEqual(self.listing("--no-nested"), [
            (p, "mid.tar", 0, "zip"), (p, "top.txt", 0, "zip")])
        # With nesting off the tar is plain bytes; its headers hold zero
        # bytes, so only --binary searches it.
        proc = self.run_cs("search", "Needle", p, "--no-nested")
        self.assertEqual(proc.returncode, 1)
        proc = self.run_cs("search", "Needle", p, "--no-nested", "--binary",
                           "--mode", "content")
        self.assertEqual(proc.returncode, 0)
        self.assertTrue(proc.out.startswith(p + "!mid.tar:"), proc.out)

    def test_directory_walk_takes_archives_in_name_order(self):
        d = os.path.join(self.dir, "tree")
        os.makedirs(os.path.join(d, "sub"))
        for name in ("b.zip", "a.tar.gz", "sub/c.gz", "sub/d.zstd",
                     "skip.txt"):
            data = {"b.zip": zip_bytes([("x.txt", b"Needle b")]),
                    "a.tar.gz": gzip.compress(tar_bytes(
                        [("y.txt", b"Needle a")])),
                    "sub/c.gz": gzip.compress(b"Needle c"),
                    "sub/d.zstd": zst(b"Needle d"),
                    "skip.txt": b"Needle skip"}[name]
            self.put(os.path.join("tree", name), data)
        rc, doc = self.json_run("search", "Needle", "tree")
        self.assertEqual([h["archive"] for h in doc["hits"]],
                         [os.path.join("tree", "a.tar.gz"),
                          os.path.join("tree", "b.zip"),
                          os.path.join("tree", "sub", "c.gz"),
                          os.path.join("tree", "sub", "d.zstd")])
        self.assertEqual(doc["stats"]["archives"], 4)


if __name__ == "__main__":
    unittest.main()
