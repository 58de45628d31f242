"""The external unpacker behind --dravex."""

import os
import sys
import unittest
import zipfile

from support import (ArchiveTest, DRAVEX, gzip_tar, morvy_bytes, read_members,
                     scan_args, write_program, zip_of)


class Dravex(ArchiveTest):

    def setUp(self):
        super().setUp()
        self.put("a.zip", zip_of({"src/a.txt": b"foo\r\n"}))
        self.put("b.tar.gz", gzip_tar({"b.txt": b"foo\n"}))
        self.put("c.morvy", morvy_bytes())

    def test_missing_dravex(self):
        empty = os.path.join(self.dir, "bin")
        os.mkdir(empty)
        self.env["PATH"] = os.path.dirname(sys.executable) + ":" + empty
        missing = "dravex not found on PATH (set DRAVEX_BIN) - uncheck " \
                  "dravex or install it"
        for how in ("switch", "environment"):
            with self.subTest(how=how):
                self.env["DRAVEX_BIN"] = os.path.join(empty, "dravex")
                if how == "switch":
                    rc, out, err = self.console("archive-search", "root",
                                                "foo", "--dravex")
                else:
                    self.env["TORVANE_DRAVEX"] = "1"
                    rc, out, err = self.console("archive-search", "root",
                                                "foo")
                # Without it nothing but .morvy archives could be read: the
                # scan does not start.
                self.assertEqual((rc, out, err), (2, "", missing + "\n"))
                rc, out, err = self.helper(*scan_args("root", "foo", "",
                                                      dravex="1"))
                self.assertEqual(out, "ERR\t" + missing + "\n")

    def test_replace_through_dravex(self):
        # With TORVANE_DRAVEX in the environment the accept reads through
        # dravex too; the rebuild carries every entry over as it was.
        self.env["DRAVEX_BIN"] = DRAVEX
        for no_d, env in (("0", "0"), ("1", "0"), ("0", "1")):
            with self.subTest(fallback=no_d, environment=env):
                self.env["DRAVEX_STANDIN_NO_D"] = no_d
                self.env["TORVANE_DRAVEX"] = env
                info = zipfile.ZipInfo("src/a.txt", (2001, 2, 3, 4, 5, 6))
                with zipfile.ZipFile(os.path.join(self.root, "a.zip"),
                                     "w") as z:
                    z.writestr(info, b"foo\r\n")
                rc, out, err = self.console("archive-replace", "root/a.zip",
                                            "foo", "bar", "--dravex",
                                            "--apply")
                self.assertIn("verified root/a.zip\n", out, err)
                data, infos = read_members(os.path.join(self.root, "a.zip"),
                                           "zip")
                self.assertEqual(data, {"src/a.txt": b"bar\r\n"})
                self.assertEqual(infos["src/a.txt"].date_time,
                                 (2001, 2, 3, 4, 5, 6))
                self.assertTmpEmpty()

    def test_failing_dravex(self):
        # The last call's standard error, else its standard output, trimmed;
        # a call that exits 0 but unpacks nothing has failed as well.
        archive = os.path.join(self.root, "a.zip")
        cases = [
            ('echo "  cannot unpack $1  " >&2; exit 3',
             "cannot unpack " + archive),
            ('echo " said on stdout $1 "; exit 3', "said on stdout " + archive),
            ('echo "nothing in $1"; exit 0', "nothing in " + archive),
            ("exit 0", "no files unpacked"),
        ]
        fake = os.path.join(self.dir, "dravex")
        self.env["DRAVEX_BIN"] = fake
        for body, message in cases:
            with self.subTest(body=body):
                write_program(fake, "#!/bin/sh\n%s\n" % body)
                rc, out, err = self.console("archive-search", "root/a.zip",
                                            "foo", "--dravex")
                self.assertEqual(err.splitlines()[0], "root/a.zip: dravex "
                                 "failed for root/a.zip: " + message)


if __name__ == "__main__":
    unittest.main()
