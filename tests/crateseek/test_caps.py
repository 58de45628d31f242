"""Bombs and caps: --max-member, --max-total and nesting depth."""

import bz2
import gzip
import json
import lzma
import os
import struct
import subprocess
import sys
import tarfile
import unittest
import zlib

from support import (BIN, CrateseekTest, MIB, lz4, scratch_dir, sevenz_bytes,
                     tar_bytes, zip_bytes, zst)


def zeros_with(compressor, n_mib):
    chunk = bytes(MIB)
    parts = [compressor.compress(chunk) for _ in range(n_mib)]
    parts.append(compressor.flush())
    return b"".join(parts)


def overlapping_zip(copies, size):
    """A zip whose central directory lists the same local entry many times:
    each entry decodes the one compressed stream again."""
    one = zip_bytes([("a.txt", bytes(size))])
    eocd = one.rindex(b"PK\x05\x06")
    cd_size, cd_offset = struct.unpack("<II", one[eocd + 12:eocd + 20])
    record = one[cd_offset:cd_offset + cd_size]
    body = one[:cd_offset]
    directory = record * copies
    tail = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, copies, copies,
                       len(directory), len(body), 0)
    return body + directory + tail


def measured(argv, env, cwd):
    """Runs argv in a fresh interpreter; returns (status, stdout, stderr,
    peak resident KiB of the program and its children)."""
    probe = ("import json,resource,subprocess,sys\n"
             "r = subprocess.run(sys.argv[1:], capture_output=True)\n"
             "peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss\n"
             "json.dump([r.returncode, r.stdout.decode(errors='replace'),\n"
             "           r.stderr.decode(errors='replace'), peak], "
             "sys.stdout)\n")
    out = subprocess.run([sys.executable, "-c", probe] + argv, env=env,
                         cwd=cwd, check=True, stdout=subprocess.PIPE,
                         timeout=300).stdout
    return json.loads(out)


class CapsTest(CrateseekTest):
    """Bombs stay within --max-member and --max-total while decoding."""

    LIMIT_KIB = 96 * 1024  # far below the 300 MiB a bomb would take

    @classmethod
    def setUpClass(cls):
        cls.fixtures = scratch_dir(cls, "crateseek-caps-")
        zeros = bytes(300 * MIB)
        tar_gz = zlib.compressobj(9, zlib.DEFLATED, 31)
        info = tarfile.TarInfo("big.txt")
        info.size = 300 * MIB
        head = info.tobuf(tarfile.USTAR_FORMAT)
        tgz = tar_gz.compress(head)
        for _ in range(300):
            tgz += tar_gz.compress(bytes(MIB))
        tgz += tar_gz.flush()
        cls.bombs = {
            "zeros.bin.gz": zeros_with(
                zlib.compressobj(9, zlib.DEFLATED, 31), 300),
            "zeros.bin.bz2": zeros_with(bz2.BZ2Compressor(9), 300),
            "zeros.bin.xz": zeros_with(lzma.LZMACompressor(preset=1), 300),
            "zeros.bin.zst": zst(zeros),
            "zeros.bin.lz4": lz4(zeros),
            "zeros.tar.gz": tgz,
        }
        del zeros
        for name, data in cls.bombs.items():
            with open(os.path.join(cls.fixtures, name), "wb") as fh:
                fh.write(data)

    def measure(self, *args):
        rc, out, err, peak = measured([BIN] + list(args), self.env, self.dir)
        self.assertLess(peak, self.LIMIT_KIB, err)
        return rc, out, err

    def test_ratio_bombs_stop_at_max_member(self):
        for name in self.bombs:
            with self.subTest(name=name):
                path = os.path.join(self.fixtures, name)
                rc, out, err = self.measure("list", path, "--max-member",
                                            str(4 * MIB))
                self.assertEqual(rc, 1, err)
                self.assertIn("warning: skip oversize ", err)
        # The budget for the run counts decoded bytes even of skipped data.
        rc, out, err = self.measure("list", os.path.join(self.fixtures,
                                                         "zeros.bin.gz"),
                                    "--max-total", str(8 * MIB))
        self.assertIn("max-total-bytes exceeded; stopping (zip-bomb guard)",
                      err)

    def test_default_caps(self):
        # A tar header that declares the size is enough to meet the default
        # member cap of 256 MiB; the missing data then fails the tar.
        default = 256 * MIB
        for size, skipped in ((default, False), (default + 1, True)):
            with self.subTest(size=size):
                info = tarfile.TarInfo("big.bin")
                info.size = size
                path = self.put("declared.tar",
                                info.tobuf(tarfile.USTAR_FORMAT) + bytes(512))
                rc, doc = self.json_run("list", path)
                self.assertEqual(
                    f"skip oversize big.bin ({size} bytes)" in doc["errors"],
                    skipped, doc["errors"])
        # At most 10000 hits are reported by default.
        path = self.put("many.txt.gz", gzip.compress(b"Needle\n" * 10001))
        rc, doc = self.json_run("search", "Needle", path)
        self.assertEqual(len(doc["hits"]), 10000)
        self.assertEqual(doc["hits"][-1]["line"], 10000)

    def test_compressed_tar_larger_than_max_member_stays_searchable(self):
        # The cap applies to each entry of a compressed tar, not to the
        # whole decoded tarball.
        t = tar_bytes([("a.bin", bytes(3 * MIB)), ("b.bin", bytes(3 * MIB)),
                       ("c.txt", b"Needle")])
        for name, data in (("t.tar.gz", gzip.compress(t)),
                           ("t.tar.xz", lzma.compress(t)),
                           ("t.tar.zst", zst(t)),
                           ("t.tgz", gzip.compress(t)),
                           ("t.tbz2", bz2.compress(t)),
                           ("t.txz", lzma.compress(t))):
            with self.subTest(name=name):
                rc, doc = self.json_run("search", "Needle", self.put(name, data),
                                        "--max-member", str(4 * MIB))
                self.assertEqual(doc["errors"], [])
                self.assertEqual(doc["stats"]["members"], 3)
                self.assertEqual([h["member"] for h in doc["hits"]],
                                 ["c.txt"])

    def test_max_total_counts_members_read_without_decoding(self):
        # Plain tar entries and plain files cost no decoding, yet their
        # bytes count toward the run's total like any other member's.
        tar = self.put("plain.tar", tar_bytes([("a.txt", bytes(3 * MIB)),
                                               ("b.txt", bytes(3 * MIB))]))
        plain = self.put("later.bin", bytes(MIB))
        rc, doc = self.json_run("list", tar, plain, "--max-total",
                                str(4 * MIB))
        guard = "max-total-bytes exceeded; stopping (zip-bomb guard)"
        self.assertEqual([m["path"] for m in doc["members"]], ["a.txt"])
        self.assertEqual(doc["errors"], [guard, guard])
        self.assertEqual(doc["stats"], {"members": 3, "bytes": 7 * MIB,
                                        "archives": 2})

    def test_the_member_that_trips_max_total_is_counted(self):
        guard = "max-total-bytes exceeded; stopping (zip-bomb guard)"
        hundreds = [(n, bytes(100)) for n in ("a.txt", "b.txt", "c.txt")]
        cases = [
            # (file, what it holds, members counted, members listed)
            ("t.zip", zip_bytes(hundreds), 2, ["a.txt"]),
            ("one.txt.gz", gzip.compress(bytes(300)), 1, []),
        ]
        for name, data, counted, listed in cases:
            with self.subTest(name=name):
                rc, doc = self.json_run("list", self.put(name, data),
                                        "--max-total", "150")
                self.assertEqual(doc["errors"], [guard])
                self.assertEqual(doc["stats"]["members"], counted)
                self.assertEqual([m["path"] for m in doc["members"]], listed)

    def test_7z_member_output_is_cut_at_max_member(self):
        data = sevenz_bytes([("big.bin", bytes(64 * MIB)),
                             ("small.txt", b"Needle")], self.dir)
        path = self.put("big.7z", data)
        rc, out, err = self.measure("search", "Needle", path, "--max-member",
                                    str(2 * MIB))
        self.assertEqual(rc, 0, err)
        self.assertIn("warning: skip oversize big.bin", err)
        self.assertIn("!small.txt:1:1: Needle", out)

    def test_overlapping_entries(self):
        path = self.put("overlap.zip", overlapping_zip(400, 4 * MIB))
        rc, out, err = self.measure("list", path, "--max-total",
                                    str(20 * MIB), "--format", "json")
        doc = json.loads(out)
        self.assertIn("max-total-bytes exceeded; stopping (zip-bomb guard)",
                      doc["errors"])
        self.assertLessEqual(doc["stats"]["members"], 6)
        self.assertLessEqual(len(doc["members"]), 5)

    def test_declared_oversize_zip_entry(self):
        path = self.put("z.zip", zip_bytes([("big.bin", bytes(3 * MIB)),
                                            ("s.txt", b"Needle")]))
        rc, out, err = self.measure("search", "Needle", path, "--max-member",
                                    str(MIB))
        self.assertEqual(rc, 0)
        self.assertIn(f"warning: skip oversize big.bin ({3 * MIB} bytes)",
                      err)

    def test_seven_levels_of_nesting(self):
        data = zip_bytes([("core.txt", b"Needle at the bottom")])
        for level in range(7, 0, -1):
            data = zip_bytes([(f"level{level}.zip", data)])
        path = self.put("deep.zip", data)
        rc, out, err = self.measure("list", path, "--format", "json")
        doc = json.loads(out)
        self.assertEqual([m["depth"] for m in doc["members"]],
                         [0, 1, 2, 3, 4, 5])
        self.assertEqual(doc["members"][-1]["path"], "level6.zip")
        self.assertEqual(doc["members"][-1]["archive"],
                         path + "".join(f"!level{i}.zip" for i in range(1, 6)))
        rc, out, err = self.measure("search", "Needle", path, "--max-depth",
                                    "8")
        self.assertEqual(rc, 0)
        self.assertIn("!level7.zip!core.txt:1:1: Needle", out)


if __name__ == "__main__":
    unittest.main()
