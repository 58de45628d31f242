"""Broken archives become error members."""

import gzip
import io
import random
import struct
import unittest
import zipfile
import zlib

from support import CrateseekTest, tar_bytes, zip_bytes


def encrypted_zip(plain_first):
    """A stored zip: a plain entry, then one whose encryption flag is set."""
    out = io.BytesIO()
    central = []
    for name, data, flags in ((b"plain.txt", plain_first, 0),
                              (b"secret.txt", b"Needle hidden", 1)):
        offset = out.tell()
        crc = zlib.crc32(data)
        out.write(struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 20, flags, 0,
                              0, 0, crc, len(data), len(data), len(name), 0))
        out.write(name)
        out.write(data)
        central.append(struct.pack(
            "<4sHHHHHHIIIHHHHHII", b"PK\x01\x02", 20, 20, flags, 0, 0, 0,
            crc, len(data), len(data), len(name), 0, 0, 0, 0, 0, offset)
            + name)
    start = out.tell()
    cd = b"".join(central)
    out.write(cd)
    out.write(struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, 2, 2, len(cd),
                          start, 0))
    return out.getvalue()


class BrokenArchivesTest(CrateseekTest):
    def test_broken_archives_become_error_members(self):
        good = zip_bytes([("a.txt", b"Needle one"), ("b.txt", b"x" * 5000)])
        stored = bytearray(zip_bytes([("a.txt", b"Needle one"),
                                      ("b.txt", b"Needle two")],
                                     zipfile.ZIP_STORED))
        at = stored.index(b"Needle two")
        stored[at] = ord("X")  # the CRC no longer fits
        tgz = gzip.compress(tar_bytes([("t.txt", b"Needle t" * 2000)]))
        # Past a megabyte of compressed data the decoder runs apart from the
        # reader; what it says must reach the reader unchanged.
        noise = random.Random(7).randbytes(3 << 20)
        big_tgz = gzip.compress(tar_bytes([("n.bin", noise)]), 1)
        cases = [
            ("crc.zip", bytes(stored), ["a.txt"], "BadZipFile: Bad CRC-32"),
            ("cut.tar.gz", tgz[:len(tgz) // 2], [], "EOFError: "),
            ("cut.zip", good[:len(good) // 2], [], "BadZipFile: "),
            ("enc.zip", encrypted_zip(b"Needle plain"), ["plain.txt"],
             "RuntimeError: File <ZipInfo filename='secret.txt'"),
            ("junk.xz", b"\xfd7zXZ\x00" + b"\x01" * 40, [], "LZMAError: "),
            ("big-cut.tar.gz", big_tgz[:len(big_tgz) // 2], [],
             "EOFError: Compressed file ended before"),
            ("big-tail.txt.gz", gzip.compress(noise, 1) + b"xy", [],
             "BadGzipFile: Not a gzipped file (b'xy')"),
            ("big-junk.xz", b"\xfd7zXZ\x00" + noise, [], "LZMAError: "),
            ("junk.7z", b"7z\xbc\xaf\x27\x1c" + b"\x00" * 40, [], ""),
        ]
        for name, data, kept, message in cases:
            with self.subTest(name=name):
                path = self.put(name, data)
                other = self.put("fine.gz", gzip.compress(b"Needle fine"))
                proc = self.run_cs("list", path, other)
                self.assertEqual(proc.returncode, 2)
                rows = [line.split("\t") for line in proc.out.splitlines()]
                self.assertEqual([r[0] for r in rows],
                                 [f"{path}!{k}" for k in kept] +
                                 [f"{path}!{name}", f"{other}!fine"])
                self.assertEqual(rows[len(kept)][1:],
                                 [str(len(data)), "depth=0", "error"])
                warns = self.warnings(proc)
                self.assertEqual(len(warns), 1, warns)
                self.assertTrue(warns[0].startswith(f"{path}: {message}"),
                                warns[0])


if __name__ == "__main__":
    unittest.main()
