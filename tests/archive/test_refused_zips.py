"""Zips the helper refuses to rewrite, and members it skips."""

import gzip
import io
import struct
import unittest
import zipfile

from support import ArchiveTest, LATIN1, read_bytes, zip_of


def zip_with_stored(name, data):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr(name, data, zipfile.ZIP_STORED)
    return bytearray(buf.getvalue())


def corrupt_crc(raw):
    # Flip one byte of the stored data; the CRC no longer matches.
    raw[30 + len(b"a.txt")] ^= 0x01
    return bytes(raw)


def encrypted_flag(raw):
    # Set the "encrypted" flag in the local and central headers.
    raw[6] |= 1
    cen = raw.find(b"PK\x01\x02")
    raw[cen + 8] |= 1
    return bytes(raw)


def overlapping(raw):
    # A second central entry for the same local data: two names, one span.
    cen = raw.find(b"PK\x01\x02")
    end = raw.find(b"PK\x05\x06")
    entry = bytes(raw[cen:end])
    second = entry.replace(b"a.txt", b"b.txt")
    eocd = bytearray(raw[end:])
    struct.pack_into("<HHI", eocd, 8, 2, 2, len(entry) * 2)
    return bytes(raw[:cen]) + entry + second + bytes(eocd)


class RefusedZips(ArchiveTest):

    def test_refused_zips_are_reported_and_never_rewritten(self):
        cases = [
            ("bad CRC", corrupt_crc, "corrupt zip member: a.txt"),
            ("encrypted", encrypted_flag, "encrypted zip member: a.txt"),
            ("overlapping", overlapping, "overlapping zip members: a.txt"),
        ]
        for what, spoil, message in cases:
            with self.subTest(what=what):
                raw = spoil(zip_with_stored("a.txt", b"foo foo\n"))
                path = self.put("x.zip", raw)
                rc, out, err = self.console("archive-replace", "root/x.zip",
                                            "foo", "bar", "--apply")
                self.assertEqual((rc, out), (0, ""))
                self.assertEqual(err, "root/x.zip: %s\n-- 0 match(es) in 0 "
                                 "archive(s)\n" % message)
                self.assertEqual(read_bytes(path), raw)

    def test_skipped_members(self):
        limit = 8 * 1024 * 1024
        # Short lines: a long one would reach the console in pieces.
        at_limit = b"foo\n" + b"x\n" * ((limit - 4) // 2)
        self.put("s.zip", zip_of({
            "at-limit.txt": at_limit,
            "over.txt": at_limit + b"y",
            "nul.txt": b"foo\x00\n",
            "latin.txt": LATIN1,
        }))
        self.put("big.gz", gzip.compress(at_limit + b"y"))
        rc, out, err = self.console("archive-search", "root", "foo")
        self.assertEqual([line.split(":")[0] for line in out.splitlines()],
                         ["root/s.zip!at-limit.txt"])


if __name__ == "__main__":
    unittest.main()
