"""Every format: search, replace, backup and restore through torvane-console."""

import bz2
import gzip
import hashlib
import io
import lzma
import os
import tarfile
import unittest
import zipfile

from support import (ArchiveTest, BINARY, LATIN1, NEW_TEXT, RESTORE, TEXT,
                     morvy_bytes, read_bytes, read_members, tar_bytes)


def zip_bytes():
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr(zipfile.ZipInfo("src/", (2001, 2, 3, 4, 5, 6)), b"")
        info = zipfile.ZipInfo("src/a.txt", (2020, 5, 6, 7, 8, 10))
        info.external_attr = 0o640 << 16
        z.writestr(info, TEXT, zipfile.ZIP_DEFLATED)
        z.writestr(zipfile.ZipInfo("src/bin.dat", (2019, 1, 1, 0, 0, 0)),
                   BINARY, zipfile.ZIP_STORED)
        z.writestr("src/latin.txt", LATIN1)
    return buf.getvalue()


# One row per format: file name, format word, its bytes, and the member
# that holds TEXT.
FORMATS = [
    ("a.zip", "zip", zip_bytes, "src/a.txt"),
    ("a.tar", "tar", lambda: tar_bytes(""), "src/a.txt"),
    ("a.tar.gz", "tar.gz", lambda: tar_bytes(":gz"), "src/a.txt"),
    ("a.tgz", "tar.gz", lambda: tar_bytes(":gz"), "src/a.txt"),
    ("a.tar.bz2", "tar.bz2", lambda: tar_bytes(":bz2"), "src/a.txt"),
    ("a.tbz2", "tar.bz2", lambda: tar_bytes(":bz2"), "src/a.txt"),
    ("a.tar.xz", "tar.xz", lambda: tar_bytes(":xz"), "src/a.txt"),
    ("a.txz", "tar.xz", lambda: tar_bytes(":xz"), "src/a.txt"),
    ("notes.txt.gz", "gz", lambda: gzip.compress(TEXT), "notes.txt"),
    ("notes.txt.bz2", "bz2", lambda: bz2.compress(TEXT), "notes.txt"),
    ("notes.txt.xz", "xz", lambda: lzma.compress(TEXT), "notes.txt"),
    ("a.morvy", "morvy", morvy_bytes, "src/a.txt"),
]

TAR_FIELDS = ("name", "type", "mode", "mtime", "uid", "gid", "uname",
              "gname", "linkname")


class EveryFormat(ArchiveTest):

    def test_search_replace_backup_and_restore(self):
        for name, fmt, make, member in FORMATS:
            with self.subTest(fmt=name):
                self.setUp()
                self.check_format(name, fmt, make(), member)

    def check_format(self, name, fmt, original, member):
        path = self.put(name, original)
        rel = os.path.join("root", name)
        os.utime(path, ns=(1_600_000_000_123_456_789,) * 2)
        before, before_info = read_members(path, fmt)

        rc, out, err = self.console("archive-search", "root", "foo")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, "%s!%s:1: foo bar\n%s!%s:2: keep foo\\t\n"
                         % (rel, member, rel, member))
        self.assertEqual(err, "-- 2 match(es) in 1 archive(s)\n")
        self.assertEqual(read_bytes(path), original)

        rc, out, err = self.console("archive-replace", "root", "foo", "baz",
                                    "--apply")
        self.assertEqual(rc, 0, err)
        self.assertEqual(err, "-- 2 match(es) in 1 archive(s)\n")
        backups = self.backups()
        self.assertEqual(len(backups), 1)
        self.assertEqual(out, (
            "--- {r}!{m}:1\n- foo bar\n+ baz bar\n"
            "--- {r}!{m}:2\n- keep foo\\t\n+ keep baz\\t\n"
            "rebuilt 1 archive(s), 2 replacement(s), backup {b}\n"
            "verified {r}\n").format(r=rel, m=member, b=backups[0]))

        # The changed member has its new text with CRLF kept; every other
        # member is unchanged to the byte; tar entries keep their metadata.
        after, after_info = read_members(path, fmt)
        expected = dict(before)
        expected[member] = NEW_TEXT
        self.assertEqual(after, expected)
        if fmt.startswith("tar"):
            self.assertEqual(list(after_info), list(before_info))
            for n, info in before_info.items():
                for field in TAR_FIELDS:
                    want = getattr(info, field)
                    if field == "mode" and info.type == tarfile.SYMTYPE:
                        continue
                    self.assertEqual(getattr(after_info[n], field), want,
                                     (n, field))
        if fmt == "zip":
            self.assertEqual(list(after_info), list(before_info))
            for n, info in before_info.items():
                self.assertEqual(after_info[n].compress_type,
                                 info.compress_type)
                self.assertEqual(after_info[n].date_time, info.date_time)
                self.assertEqual(after_info[n].external_attr,
                                 info.external_attr)

        # The backup holds the archive as it was, listed in the manifest.
        bdir = os.path.join(self.dir, backups[0])
        self.assertEqual(sorted(os.listdir(bdir)),
                         ["0-" + name, "manifest.tsv", "root.txt"])
        self.assertEqual(read_bytes(os.path.join(bdir, "0-" + name)),
                         original)
        self.assertEqual(os.stat(os.path.join(bdir, "0-" + name)).st_mtime_ns,
                         1_600_000_000_123_456_789)
        manifest = read_bytes(os.path.join(bdir, "manifest.tsv"))
        self.assertEqual(manifest, ("0-%s\t%s\t%s\t%d\n" % (
            name, rel, hashlib.sha256(original).hexdigest(),
            1_600_000_000_123_456_789)).encode())
        self.assertTmpEmpty()
        self.assertEqual(sorted(os.listdir(self.root)), [name])

        # The engine's undo gives the archive back byte for byte, in the
        # tree the console recorded beside the backup.
        rc, out, err = self.run_prog([RESTORE, backups[0]])
        self.assertEqual((rc, out, err), (0, "1\n", ""))
        self.assertEqual(read_bytes(path), original)
        self.assertEqual(os.stat(path).st_mtime_ns,
                         1_600_000_000_123_456_789)


if __name__ == "__main__":
    unittest.main()
