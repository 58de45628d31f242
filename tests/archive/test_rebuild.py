"""archive-replace --apply changes only the members it is asked to change:
one table of archives made by other tools, each rebuilt (or refused) and
then checked by an independent tool as well as by Python."""

import collections
import gzip
import io
import os
import shutil
import struct
import subprocess
import tarfile
import unittest
import warnings
import zipfile

from support import ArchiveTest, read_bytes

SPARSE_SIZE = 64 << 20
NOBODY = 65534


def run(argv, cwd=None, stdin=None):
    return subprocess.run(argv, cwd=cwd, input=stdin, capture_output=True,
                          timeout=120)


def gzip_header(raw):
    """The header of a gzip file up to its deflate data."""
    flags, pos = raw[3], 10
    if flags & 4:
        pos += 2 + struct.unpack_from("<H", raw, pos)[0]
    for bit in (8, 16):
        if flags & bit:
            pos = raw.index(b"\0", pos) + 1
    return raw[:pos + (2 if flags & 2 else 0)]


def zip_names(path):
    """(raw name bytes, UTF-8 flag) of every entry."""
    with zipfile.ZipFile(path) as z:
        return [(i.orig_filename.encode("utf-8" if i.flag_bits & 0x800
                                        else "cp437"), i.flag_bits & 0x800)
                for i in z.infolist()]


def zipinfo_sections(path):
    """`zipinfo -v` cut at its central directory entries: [archive part,
    entry 1, entry 2, ...], the archive's own name left out."""
    out = run(["zipinfo", "-v", path]).stdout.decode("utf-8", "replace")
    out = out.split("\n", 1)[1]
    return out.split("Central directory entry #")


# ---- the archives of the table ----------------------------------------------
# Each maker gets the test and a scratch directory of sources, writes its
# archive below root and returns its path.

def tar_appended(t, src):
    path = os.path.join(t.root, "appended.tar")
    for text in (b"foo once\n", b"foo twice, longer\n"):
        t.write(os.path.join(src, "a.txt"), text)
        t.tool(["tar", "-rf", path, "a.txt"], cwd=src)
    return path


def zip_duplicated(t, src):
    path = os.path.join(t.root, "duplicated.zip")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # zipfile warns of the second name
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("m.txt", b"foo first\n")
            z.writestr("m.txt", b"foo second\n")
    return path


def zip_unflagged_utf8(t, src):
    # Info-ZIP on Linux stores UTF-8 names without the flag.
    t.write(os.path.join(src, "caf\u00e9.txt"), b"foo here\n")
    t.write(os.path.join(src, "\u00fcber.txt"), b"no match\n")
    path = os.path.join(t.root, "names.zip")
    t.tool(["zip", "-q", "-X", path, "caf\u00e9.txt", "\u00fcber.txt"],
           cwd=src)
    return path


def zip_with_launcher(t, src):
    t.write(os.path.join(src, "a.txt"), b"foo in the jar\n")
    inner = os.path.join(src, "inner.zip")
    t.tool(["zip", "-q", inner, "a.txt"], cwd=src)
    path = os.path.join(t.root, "app.zip")
    t.write(path, b"#!/bin/sh\necho launched\nexit 0\n" + read_bytes(inner))
    return path


def tar_sparse(t, src):
    with open(os.path.join(src, "disk.img"), "wb") as f:
        f.seek(SPARSE_SIZE - 5)
        f.write(b"tail\n")
    t.write(os.path.join(src, "a.txt"), b"foo beside the image\n")
    path = os.path.join(t.root, "sparse.tar")
    t.tool(["tar", "-cSf", path, "disk.img", "a.txt"], cwd=src)
    return path


LONG = "d" * 60 + "/" + "long-name-" * 8 + ".txt"


def tar_posix(t, src):
    # pax headers for the long name and the times of every entry; the one
    # that changes also says its size in a pax record.
    t.write(os.path.join(src, "b.txt"), b"unchanged\n")
    os.makedirs(os.path.join(src, os.path.dirname(LONG)))
    t.write(os.path.join(src, LONG), b"foo behind a long name\n")
    path = os.path.join(t.root, "posix.tar")
    t.tool(["tar", "--format=posix", "-cf", path, "b.txt", LONG], cwd=src)
    with tarfile.open(path) as tf:
        infos = tf.getmembers()
        files = {i.name: tf.extractfile(i).read() for i in infos
                 if i.isreg()}
    with tarfile.open(path, "w", format=tarfile.PAX_FORMAT) as tf:
        for info in infos:
            if info.name == LONG:
                info.pax_headers["size"] = str(info.size)
            data = files.get(info.name)
            tf.addfile(info, None if data is None else io.BytesIO(data))
    return path


def tar_global_pax(t, src):
    # A pax global header in front of every entry; the entries' own fields
    # differ from it.
    path = os.path.join(t.root, "global.tar")
    with tarfile.open(path, "w", format=tarfile.PAX_FORMAT,
                      pax_headers={"gname": "everyone",
                                   "VENDOR.note": "global"}) as tf:
        for name, text in (("a.txt", b"foo with a global header\n"),
                           ("b.txt", b"unchanged\n")):
            info = tarfile.TarInfo(name)
            info.size, info.mtime, info.gname = len(text), 1234567, "staff"
            tf.addfile(info, io.BytesIO(text))
    before = run(["tar", "-tvvf", path])
    t.listing = (before.stdout, before.stderr)
    return path


def listing_kept(t, path, before):
    # GNU tar lists the same entries, fields and warnings; only the changed
    # member's size moved.
    now = run(["tar", "-tvvf", path])
    t.assertEqual(now.stderr, t.listing[1])
    was, got = t.listing[0].splitlines(), now.stdout.splitlines()
    t.assertEqual(len(was), len(got))
    for x, y in zip(was, got):
        if not x.endswith(b" a.txt"):
            t.assertEqual(x, y)


def posix_kept(t, path, before):
    t.assertEqual(t.tool(["tar", "-xOf", path, LONG]),
                  b"quux behind a long name\n")
    with tarfile.open(path) as tf:
        info = tf.getmember(LONG)
    t.assertIn("mtime", info.pax_headers)
    t.assertNotIn("size", info.pax_headers)


def zip_of_nobody(t, src):
    path = os.path.join(t.root, "owned.zip")
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("m.txt", b"foo owned\n")
    os.chown(path, NOBODY, NOBODY)
    os.chmod(path, 0o640)
    os.setxattr(path, "user.origin", b"kept")
    return path


def zip_hard_linked(t, src):
    path = os.path.join(t.root, "linked.zip")
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("m.txt", b"foo linked\n")
    os.link(path, os.path.join(t.dir, "other-name.zip"))
    return path


def tar_gz_by_tar(t, src):
    t.write(os.path.join(src, "a.txt"), b"foo in tar\n")
    t.write(os.path.join(src, "b.txt"), b"unchanged\n")
    path = os.path.join(t.root, "made.tar.gz")
    t.tool(["tar", "-czf", path, "a.txt", "b.txt"], cwd=src)
    return path


def gz_without_name(t, src):
    t.write(os.path.join(src, "notes.txt"), b"foo in notes\n")
    path = os.path.join(t.root, "notes.txt.gz")
    t.write(path, t.tool(["gzip", "-n", "-c", "notes.txt"], cwd=src))
    return path


def zip_with_comments(t, src):
    # The changed entry comes last, so only its own sizes and checksum and
    # the end records' offsets may move.
    t.write(os.path.join(src, "b.txt"), b"no match\n" + b"filler\n" * 40)
    t.write(os.path.join(src, "a.txt"), b"foo first\n" + b"filler\n" * 50)
    for name in ("a.txt", "b.txt"):  # an odd second for the UT field
        os.utime(os.path.join(src, name), (1577934245, 1577934245))
    path = os.path.join(t.root, "commented.zip")
    t.tool(["zip", "-q", path, "b.txt", "a.txt"], cwd=src)
    t.tool(["zip", "-qz", path], stdin=b"archive comment\n")
    t.tool(["zip", "-qc", path, "b.txt", "a.txt"], stdin=b"on b\non a\n")
    return path


def zip_streamed(t, src):
    # Written to a pipe, Info-ZIP puts a data descriptor after each entry.
    t.write(os.path.join(src, "b.txt"), b"no match\n")
    t.write(os.path.join(src, "a.txt"), b"foo streamed\n")
    path = os.path.join(t.root, "streamed.zip")
    t.write(path, t.tool(["zip", "-q", "-", "b.txt", "a.txt"], cwd=src))
    return path


class Pipe(io.RawIOBase):
    """A stream that cannot seek, as a pipe."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def zip64_streamed(t, src):
    # zip64 local headers with data descriptors of 8-byte sizes.
    pipe = Pipe()
    with zipfile.ZipFile(pipe, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in (("b.txt", b"no match\n"), ("a.txt", b"foo 64\n")):
            with z.open(name, "w", force_zip64=True) as f:
                f.write(text)
    path = os.path.join(t.root, "zip64.zip")
    t.write(path, bytes(pipe.data))
    return path


def zip_bad_offsets(t, src):
    # Info-ZIP forced to zip64 on a pipe writes offsets that put the entries
    # in front of the file; unzip calls it broken too.
    t.write(os.path.join(src, "a.txt"), b"foo\n")
    path = os.path.join(t.root, "offsets.zip")
    t.write(path, t.tool(["zip", "-q", "-fz", "-", "a.txt"], cwd=src))
    return path


def zip_deflate64(t, src):
    t.write(os.path.join(src, "m.txt"), b"foo\n" + b"text line\n" * 2000)
    path = os.path.join(t.root, "d64.zip")
    t.tool(["7z", "a", "-tzip", "-mm=Deflate64", path, "m.txt"], cwd=src)
    return path


# ---- what each row checks beyond the table's own checks ---------------------

def listed_twice(t, path, before):
    # Refused for the accept, both members are still found by the search.
    rel = os.path.relpath(path, t.dir)
    t.assertEqual(len([line for line in t.out.splitlines()
                       if line.startswith("--- %s!" % rel)]), 2, t.out)


def same_raw_names(t, path, before):
    t.assertEqual(zip_names(path), before["names"])


def launcher_runs(t, path, before):
    t.assertEqual(run(["sh", path]).stdout, b"launched\n")


def still_sparse(t, path, before):
    t.assertLess(os.path.getsize(path), before["size"] + 65536)
    out = os.path.join(t.dir, "out")
    os.mkdir(out)
    t.tool(["tar", "-xSf", path, "-C", out])
    st = os.stat(os.path.join(out, "disk.img"))
    t.assertEqual(st.st_size, SPARSE_SIZE)
    t.assertLess(st.st_blocks * 512, 1 << 20)
    with tarfile.open(path) as tf:
        t.assertIsNotNone(tf.getmember("disk.img").sparse)


def owner_kept(t, path, before):
    st = os.stat(path)
    t.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777),
                  (NOBODY, NOBODY, 0o640))
    t.assertEqual(os.getxattr(path, "user.origin"), b"kept")


def link_kept(t, path, before):
    other = os.path.join(t.dir, "other-name.zip")
    t.assertTrue(os.path.samefile(path, other))
    t.assertEqual(run(["unzip", "-p", other, "m.txt"]).stdout,
                  b"quux linked\n")


def gzip_header_kept(t, path, before):
    t.assertEqual(gzip_header(read_bytes(path)), gzip_header(before["raw"]))
    # gunzip -N names its output after the header (or the file).
    out = os.path.join(t.dir, "gunzip")
    os.mkdir(out)
    shutil.copy(path, out)
    t.tool(["gunzip", "-N", os.path.basename(path)], cwd=out)
    t.assertEqual(os.listdir(out), [os.path.basename(path)[:-3]])


def zipinfo_same(t, path, before):
    was, now = before["zipinfo"], zipinfo_sections(path)
    t.assertEqual(len(was), len(now))
    moved = ("Zip archive file size", "Actual end-cent-dir",
             "Expected end-cent-dir", "is ")
    sums = ("32-bit CRC value", "compressed size", "uncompressed size")
    for k, (a, b) in enumerate(zip(was, now)):
        allowed = moved if k == 0 else sums if k == len(was) - 1 else ()
        for x, y in zip(a.splitlines(), b.splitlines()):
            if x != y:
                t.assertTrue(x.lstrip().startswith(allowed), (x, y))
    return now


def comments_kept(t, path, before):
    now = zipinfo_same(t, path, before)
    t.assertIn("zipfile comment begins", now[0])
    t.assertIn("file comment begins", now[-1])
    t.assertIn("universal time", now[-1])


Row = collections.namedtuple("Row", "make error members tools check")

# members: the member that changes and its new text, or None when the
# archive must stay as it was. tools: commands that must pass on the
# archive afterwards.
ROWS = [
    Row(tar_appended, "duplicate member name: a.txt", None,
        [["tar", "-tf"]], listed_twice),
    Row(zip_duplicated, "duplicate member name: m.txt", None,
        [["unzip", "-tq"]], listed_twice),
    Row(zip_unflagged_utf8, None, ("caf\u00e9.txt", b"quux here\n"),
        [["unzip", "-tq"], ["7z", "t"]], same_raw_names),
    Row(zip_with_launcher, None, ("a.txt", b"quux in the jar\n"),
        [["unzip", "-tq"]], launcher_runs),
    Row(tar_sparse, None, ("a.txt", b"quux beside the image\n"),
        [["tar", "-tvvf"]], still_sparse),
    Row(tar_posix, None, (LONG, b"quux behind a long name\n"),
        [["tar", "-tvf"]], posix_kept),
    Row(tar_global_pax, None, ("a.txt", b"quux with a global header\n"),
        [["tar", "-tf"]], listing_kept),
    Row(zip_of_nobody, None, ("m.txt", b"quux owned\n"),
        [["unzip", "-tq"]], owner_kept),
    Row(zip_hard_linked, None, ("m.txt", b"quux linked\n"),
        [["unzip", "-tq"]], link_kept),
    Row(tar_gz_by_tar, None, ("a.txt", b"quux in tar\n"),
        [["gzip", "-t"], ["tar", "-tzf"]], gzip_header_kept),
    Row(gz_without_name, None, ("notes.txt", b"quux in notes\n"),
        [["gzip", "-t"]], gzip_header_kept),
    Row(zip_with_comments, None, ("a.txt", b"quux first\n" +
                                  b"filler\n" * 50),
        [["unzip", "-tq"], ["7z", "t"]], comments_kept),
    Row(zip_streamed, None, ("a.txt", b"quux streamed\n"),
        [["unzip", "-tq"], ["7z", "t"]], zipinfo_same),
    Row(zip64_streamed, None, ("a.txt", b"quux 64\n"),
        [["unzip", "-tq"], ["7z", "t"]], zipinfo_same),
    Row(zip_bad_offsets, "corrupt zip member: a.txt", None, [], None),
    Row(zip_deflate64, "unsupported compression method (deflate64): m.txt",
        None, [["7z", "t"]], None),
]


def python_members(path):
    """{name: data} of the members with data, as Python reads them."""
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            return {n: z.read(i) for n, i in
                    ((i.orig_filename.encode("cp437").decode("utf-8")
                      if not i.flag_bits & 0x800 else i.filename, i)
                     for i in z.infolist()) if not i.is_dir()}
    if path.endswith(".tar.gz") or path.endswith(".tar"):
        with tarfile.open(path) as tf:
            return {i.name: tf.extractfile(i).read() for i in tf
                    if i.isreg() and i.size < (1 << 20)}
    with gzip.open(path) as f:
        return {os.path.basename(path)[:-3]: f.read()}


@unittest.skipUnless(all(shutil.which(p) for p in
                         ("tar", "zip", "unzip", "zipinfo", "7z", "gzip")),
                     "needs tar, zip, unzip, zipinfo, 7z and gzip")
class Rebuild(ArchiveTest):

    def write(self, path, data):
        with open(path, "wb") as f:
            f.write(data)

    def tool(self, argv, cwd=None, stdin=None):
        p = run(argv, cwd=cwd, stdin=stdin)
        self.assertEqual(p.returncode, 0, (argv, p.stdout, p.stderr))
        return p.stdout

    def fresh(self):
        shutil.rmtree(self.root)
        os.mkdir(self.root)
        for n in os.listdir(self.dir):
            if n not in ("root", "tmp"):
                p = os.path.join(self.dir, n)
                shutil.rmtree(p) if os.path.isdir(p) else os.unlink(p)
        src = os.path.join(self.dir, "src")
        os.mkdir(src)
        return src

    def test_rebuild_table(self):
        for row in ROWS:
            with self.subTest(row=row.make.__name__):
                if row.make is zip_of_nobody and os.geteuid() != 0:
                    self.skipTest("needs root")
                self.check_row(row)

    def check_row(self, row):
        path = row.make(self, self.fresh())
        raw = read_bytes(path)
        before = {"raw": raw, "size": len(raw)}
        if path.endswith(".zip"):
            before["names"] = zip_names(path)
            before["zipinfo"] = zipinfo_sections(path)
        old = python_members(path) if row.error is None else None
        rc, out, err = self.console("archive-replace", "root", "foo", "quux",
                                    "--apply")
        self.out = out
        rel = os.path.relpath(path, self.dir)
        if row.error is not None:
            self.assertIn("%s: %s\n" % (rel, row.error), err)
            self.assertNotIn("verified", out)
            self.assertEqual(read_bytes(path), raw)
        else:
            self.assertIn("verified %s\n" % rel, out, err)
            name, text = row.members
            expected = dict(old, **{name: text})
            self.assertEqual(python_members(path), expected)
        for argv in row.tools:
            self.tool(argv + [path])
        if row.check is not None:
            row.check(self, path, before)
        self.assertTmpEmpty()


if __name__ == "__main__":
    unittest.main()
