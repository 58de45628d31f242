"""Every format crateseek reads, the tools it needs and the formats command."""

import bz2
import gzip
import lzma
import os
import shutil
import sys
import unittest
import zipfile

from support import (CrateseekTest, lz4, sevenz_bytes, tar_bytes,
                     write_program, zip_bytes, zst)


class FormatsTest(CrateseekTest):
    TEXT = b"first line\nthe Needle is here\n"

    def cases(self):
        t = tar_bytes([("docs/readme.txt", self.TEXT)])
        return [
            # file name, bytes, member path, member kind
            ("a.zip", zip_bytes([("docs/readme.txt", self.TEXT)]),
             "docs/readme.txt", "zip"),
            ("a.docx", zip_bytes([("word/doc.xml", self.TEXT)]),
             "word/doc.xml", "zip"),
            ("bzip2-entries.zip", zip_bytes([("docs/readme.txt", self.TEXT)],
                                            zipfile.ZIP_BZIP2),
             "docs/readme.txt", "zip"),
            ("lzma-entries.zip", zip_bytes([("docs/readme.txt", self.TEXT)],
                                           zipfile.ZIP_LZMA),
             "docs/readme.txt", "zip"),
            ("a.tar", t, "docs/readme.txt", "tar"),
            ("a.tar.gz", gzip.compress(t), "docs/readme.txt", "tar"),
            ("a.tgz", gzip.compress(t), "docs/readme.txt", "tar"),
            ("a.tar.bz2", bz2.compress(t), "docs/readme.txt", "tar"),
            ("a.tar.xz", lzma.compress(t), "docs/readme.txt", "tar"),
            ("a.tar.zst", zst(t), "docs/readme.txt", "tar"),
            ("a.tar.lz4", lz4(t), "docs/readme.txt", "tar"),
            ("notes.txt.gz", gzip.compress(self.TEXT), "notes.txt", "gzip"),
            ("notes.txt.bz2", bz2.compress(self.TEXT), "notes.txt", "bzip2"),
            ("notes.txt.xz", lzma.compress(self.TEXT), "notes.txt", "xz"),
            ("notes.txt.zst", zst(self.TEXT), "notes.txt", "zstd"),
            ("notes.txt.zstd", zst(self.TEXT), "notes.txt", "zstd"),
            ("notes.txt.lz4", lz4(self.TEXT), "notes.txt", "lz4"),
            ("a.7z", sevenz_bytes([("docs/readme.txt", self.TEXT)],
                                  self.dir), "docs/readme.txt", "7z"),
            ("plain.txt", self.TEXT, "plain.txt", "file"),
        ]

    def test_every_format_is_listed_and_searched(self):
        for name, data, member, kind in self.cases():
            with self.subTest(name=name):
                path = self.put(name, data)
                rc, doc = self.json_run("list", path)
                # A file that is no archive is listed, and said to be none.
                self.assertEqual(rc, 2 if kind == "file" else 0)
                self.assertEqual(doc["errors"], [f"{path}: not an archive"]
                                 if kind == "file" else [])
                self.assertEqual([(m["path"], m["kind"], m["depth"])
                                  for m in doc["members"]],
                                 [(member, kind, 0)])
                self.assertEqual(doc["members"][0]["size"], len(self.TEXT))
                proc = self.run_cs("search", "Needle", path)
                self.assertEqual(proc.returncode, 0, proc.err)
                self.assertEqual(proc.out, f"{path}!{member}:2:5: "
                                           "the Needle is here\n")

    def test_concatenated_streams_are_read_whole(self):
        for name, data in (
                ("c.txt.gz", gzip.compress(b"one\n") + gzip.compress(b"two\n")),
                ("c.txt.bz2", bz2.compress(b"one\n") + bz2.compress(b"two\n")),
                ("c.txt.xz", lzma.compress(b"one\n") + lzma.compress(b"two\n"))):
            with self.subTest(name=name):
                proc = self.run_cs("search", "two", self.put(name, data))
                self.assertEqual(proc.returncode, 0, proc.err)
                self.assertIn("c.txt:2:1: two", proc.out)

    def test_7z_member_names_are_taken_literally(self):
        # Names that 7z would read as a switch, a list file or a wildcard,
        # and names it lists loosely: a trailing space, and a line feed
        # (listed as "_"). Each member keeps its own content.
        cases = [
            ([("-dash.txt", b"Needle dash\n"), ("@list.txt", b"Needle at\n"),
              ("star*.txt", b"Needle star\n"), ("sub/x.txt", b"other\n")],
             [("-dash.txt", "Needle dash"), ("@list.txt", "Needle at"),
              ("star*.txt", "Needle star")],
             ["-dash.txt", "@list.txt", "star*.txt", "sub/x.txt"]),
            ([("x ", b"Needle in x-space\n"), ("x", b"Needle in x\n"),
              ("y\nz", b"Needle in y-z\n")],
             [("x", "Needle in x"), ("x ", "Needle in x-space"),
              ("y_z", "Needle in y-z")],
             ["x", "x ", "y_z"]),
        ]
        for n, (entries, hits, listed) in enumerate(cases):
            with self.subTest(names=[name for name, _ in entries]):
                p = self.put("n%d.7z" % n, sevenz_bytes(entries, self.dir))
                rc, doc = self.json_run("search", "Needle", "--mode",
                                        "content", p)
                self.assertEqual(rc, 0)
                self.assertEqual(sorted((h["member"], h["context"])
                                        for h in doc["hits"]), hits)
                self.assertEqual(doc["errors"], [])
                rc, doc = self.json_run("list", p)
                self.assertEqual(sorted(m["path"] for m in doc["members"]),
                                 listed)

    def test_7z_output_that_differs_from_the_listing_is_warned_about(self):
        tools = os.path.join(self.dir, "tools")
        write_program(os.path.join(tools, "7z"),
                      "#!%s\nimport sys\nif sys.argv[1] == 'l':\n"
                      "    print('Path = a.txt\\nSize = 10\\n\\n'\n"
                      "          'Path = b.txt\\nSize = 4')\n"
                      "else:\n    sys.stdout.write('Needle')\n"
                      % sys.executable)
        env = dict(self.env, PATH=tools + os.pathsep + self.env["PATH"])
        p = self.put("s.7z", b"7z\xbc\xaf\x27\x1c" + bytes(40))
        proc = self.run_cs("search", "Needle", p, env=env)
        self.assertEqual(proc.returncode, 2)
        self.assertEqual(proc.out, f"{p}!a.txt:1:1: Needle\n")
        self.assertEqual(self.warnings(proc), [
            "7z gave 6 of the 10 bytes of a.txt",
            "7z gave 0 of the 4 bytes of b.txt"])

    def test_missing_tools(self):
        shim = os.path.join(self.dir, "shim")
        os.mkdir(shim)
        os.symlink(shutil.which("python3"), os.path.join(shim, "python3"))
        env = dict(self.env, PATH=shim)
        seven = self.put("a.7z", sevenz_bytes([("x.txt", b"x")], self.dir))
        proc = self.run_cs("list", seven, env=env)
        self.assertEqual(proc.returncode, 2)
        self.assertEqual(self.warnings(proc),
                         ["7z tool not found (needed for 7z/rar)"])
        # RAR (both signatures) is recognised whatever the name says.
        for signature in (b"Rar!\x1a\x07\x00", b"Rar!\x1a\x07\x01\x00"):
            with self.subTest(signature=signature):
                rar = self.put("packed.bin", signature + bytes(40))
                proc = self.run_cs("list", rar, env=env)
                self.assertEqual(self.warnings(proc),
                                 ["7z tool not found (needed for 7z/rar)"])
        zs = self.put("b.txt.zst", zst(b"Needle"))
        proc = self.run_cs("list", zs, env=env)
        self.assertEqual(proc.returncode, 2)
        self.assertIn(zs + "!b.txt.zst\t", proc.out)
        self.assertTrue(proc.out.rstrip().endswith("\terror"), proc.out)
        self.assertTrue(self.warnings(proc)[0].startswith(
            zs + ": FileNotFoundError: "), proc.err)
        proc = self.run_cs("list", self.put("c.morvy", b"x"), env=env)
        self.assertEqual(proc.returncode, 2)
        self.assertEqual(self.warnings(proc),
                         ["morvy-bin not found (set MORVY_BIN)"])

    def test_morvy_program_gets_its_directory_as_library_path(self):
        fake = write_program(os.path.join(self.dir, "tools", "morvy-fake"), (
            "#!%s\nimport os, sys\nsys.stderr.write(os.environ"
            "['LD_LIBRARY_PATH'] + ' ' + ' '.join(sys.argv[1:]))\n"
            "sys.exit(3)\n" % sys.executable))
        env = dict(self.env, MORVY_BIN=fake, LD_LIBRARY_PATH="/old/lib")
        proc = self.run_cs("list", self.put("x.morvy", b"x"), env=env)
        self.assertEqual(proc.returncode, 2)
        warns = self.warnings(proc)
        self.assertEqual(len(warns), 1, warns)
        self.assertRegex(warns[0], "^morvy list failed: %s:/old/lib -l /.*"
                                   "/a\\.morvy$" % os.path.dirname(fake))

    def test_formats_command(self):
        proc = self.run_cs("formats")
        self.assertEqual(proc.returncode, 0)
        lines = proc.out.splitlines()
        self.assertEqual(lines[:2], [
            "zip-family (zip jar war epub docx xlsx pptx odt apk whl), tar, "
            "tar.gz/tgz, tar.bz2, tar.xz,",
            "tar.zst, tar.lz4, gz, bz2, xz, zst, lz4, 7z/rar/cab/iso/... "
            "(via 7z), morvy (via morvy-bin)"])
        self.assertEqual(lines[2:], ["morvy-bin: NOT FOUND",
                                     "7z: " + shutil.which("7z"),
                                     "zstd: " + shutil.which("zstd")])


if __name__ == "__main__":
    unittest.main()
