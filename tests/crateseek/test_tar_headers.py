"""The core reads common tar headers itself: what it reads must be exactly
what Python's tarfile reads, member for member and error for error, over
archives of every header form and over broken and odd headers made from
them."""

import io
import os
import shutil
import subprocess
import tarfile
import unittest

from support import load_core, scratch_dir


def members(blob, mode, tarinfo):
    """Everything tarfile gives for BLOB: each member's fields, its place
    and data, and the error that ended the reading, if any."""
    seen = []
    try:
        with tarfile.open(fileobj=io.BytesIO(blob), mode=mode,
                          tarinfo=tarinfo) as tf:
            for m in tf:
                fields = {k: getattr(m, k, None)
                          for k in tarfile.TarInfo.__slots__ if k != "tarfile"}
                data = tf.extractfile(m).read() if m.isreg() else None
                seen.append((fields, data))
    except Exception as e:  # the error is part of what must match
        seen.append((type(e).__name__, str(e)))
    return seen


def entry(name, data=b"", kind=tarfile.REGTYPE, **fields):
    info = tarfile.TarInfo(name)
    info.type, info.size = kind, len(data)
    info.mtime, info.mode = 1700000000, 0o644
    info.uname, info.gname = "user", "group"
    for key, value in fields.items():
        setattr(info, key, value)
    return info, data


ENTRIES = [
    entry("plain.txt", b"needle\n"),
    entry("dir/", kind=tarfile.DIRTYPE, mode=0o755),
    entry("dir/inner.txt", b"x" * 1000),
    entry("p/" + "long/" * 30 + "name.txt", b"long\n"),
    entry("n" * 120 + ".txt", b"no slash to split at\n"),
    entry("d\u00e9j\u00e0/\u65e5\u672c.txt", b"utf-8 name\n"),
    entry("link", kind=tarfile.SYMTYPE, linkname="plain.txt"),
    entry("hard", kind=tarfile.LNKTYPE, linkname="plain.txt"),
    entry("fifo", kind=tarfile.FIFOTYPE),
    entry("dev", kind=tarfile.CHRTYPE, devmajor=1, devminor=3),
    entry("empty.txt"),
    entry("old.txt", b"old\n", mtime=-1),
    entry("big-ids.txt", b"ids\n", uid=0o7777777 + 1, gid=3),
    entry("later.txt", b"later\n", mtime=1700000000.5),
]


def archive(fmt, entries=ENTRIES):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=fmt,
                      encoding="utf-8") as tf:
        for info, data in entries:
            try:
                tf.addfile(info, io.BytesIO(data))
            except ValueError:  # not expressible in this format
                pass
    return out.getvalue()


def patched(blob, at, data):
    return blob[:at] + data + blob[at + len(data):]


def rechecked(block):
    """A header block with its checksum written anew."""
    block = block[:148] + b" " * 8 + block[156:]
    return block[:148] + b"%06o\0 " % sum(block) + block[156:]


def odd_blobs():
    """(what, bytes) of archives each with a header form or fault."""
    ustar = archive(tarfile.USTAR_FORMAT)
    first = ustar[:512]
    yield "ustar", ustar
    gnu = archive(tarfile.GNU_FORMAT)
    yield "gnu", gnu
    # The old GNU form keeps times where ustar keeps the name prefix.
    at = gnu.index(b"././@LongLink")
    yield "gnu long name with times", gnu[:at] + rechecked(
        patched(gnu[at:at + 512], 345, b"14500000000\0")) + gnu[at + 512:]
    yield "pax", archive(tarfile.PAX_FORMAT)
    yield "pax global", archive(tarfile.PAX_FORMAT, [
        entry("g", kind=tarfile.XGLTYPE, pax_headers={"comment": "c"})]
        + ENTRIES[:3])
    yield "bad checksum", patched(ustar, 148, b"0000001\0")
    yield "bad checksum later", patched(ustar, 1024 + 148, b"0000001\0")
    yield "checksum of spaces", patched(ustar, 148, b"        ")
    yield "checksum with junk", patched(ustar, 148, b"12x4567\0")
    yield "junk in the mode", rechecked(patched(first, 100, b"07z4\0")) \
        + ustar[512:]
    yield "tab in the size", rechecked(
        patched(first, 124, b"\t0000000007\0")) + ustar[512:]
    yield "spaces around numbers", rechecked(
        patched(first, 100, b"  644  \0")) + ustar[512:]
    yield "number without NUL", rechecked(
        patched(first, 124, b"00000000007 ")) + ustar[512:]
    yield "base-256 size", rechecked(
        patched(first, 124, b"\x80" + b"\0" * 10 + b"\x07")) + ustar[512:]
    # A name with bytes over 127, its checksum summed as signed bytes.
    latin = rechecked(patched(first, 0, b"\xe9t\xe9.txt\0"))
    yield "signed checksum", patched(
        latin, 148, b"%06o\0 " % (int(latin[148:154], 8) - 2 * 256)) \
        + ustar[512:]
    yield "old V7 directory", rechecked(patched(patched(patched(
        first, 0, b"v7dir/\0"), 124, b"00000000000\0"), 156, b"\0")) \
        + ustar[512 + 512:]
    yield "sparse type", rechecked(patched(first, 156, b"S")) + ustar[512:]
    yield "unknown type", rechecked(patched(first, 156, b"Q")) + ustar[512:]
    yield "truncated in a header", ustar[:512 + 300]
    yield "truncated in data", ustar[:512 + 3]
    yield "only zeros", b"\0" * 1024
    yield "empty", b""
    yield "zero block first", b"\0" * 512 + ustar
    yield "pax cut short", archive(tarfile.PAX_FORMAT)[:700]
    pax = archive(tarfile.PAX_FORMAT)
    ext = next(at for at in range(0, len(pax), 512)
               if pax[at + 156:at + 157] == tarfile.XHDTYPE)
    yield "pax bad record", patched(pax, ext + 512, b"99")
    yield "pax short record", patched(pax, ext + 512, b"03")
    yield "text in the size", rechecked(
        patched(first, 124, b"\xff" + b"\xff" * 11)) + ustar[512:]


def tar_program_archives(workdir):
    """(form, bytes) of what the tar program writes in each of its forms,
    of a sparse file, a long name, a UTF-8 name and a link; none when
    there is no tar program."""
    tar = shutil.which("tar")
    if tar is None:
        return
    tree = os.path.join(workdir, "tree")
    deep = os.path.join(tree, "deep/" * 25)
    os.makedirs(deep)
    with open(os.path.join(tree, "holes"), "wb") as f:
        f.seek(1 << 20)
        f.write(b"end\n")
    with open(os.path.join(deep, "n" * 110), "wb") as f:
        f.write(b"long\n")
    with open(os.path.join(tree, "d\u00e9j\u00e0.txt"), "wb") as f:
        f.write(b"utf-8\n")
    os.symlink("holes", os.path.join(tree, "link"))
    out = os.path.join(workdir, "out.tar")
    for form in ("gnu", "oldgnu", "posix", "ustar", "v7"):
        # Forms that cannot hold a name still write the rest, and say so.
        subprocess.run([tar, "--sparse", f"--format={form}", "-cf", out,
                        "tree"], cwd=workdir, stderr=subprocess.DEVNULL)
        with open(out, "rb") as f:
            yield form, f.read()


class TarHeaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.core = load_core()

    def same(self, what, blob):
        for mode in ("r:", "r|"):
            with self.subTest(what=what, mode=mode):
                ours = members(blob, mode, self.core.TarHeader)
                theirs = members(blob, mode, tarfile.TarInfo)
                self.assertEqual(ours, theirs)

    def test_every_header_form_and_fault_reads_as_tarfile_reads_it(self):
        for what, blob in odd_blobs():
            self.same(what, blob)

    def test_what_the_tar_program_writes_reads_as_tarfile_reads_it(self):
        forms = list(tar_program_archives(scratch_dir(self)))
        if not forms:
            self.skipTest("no tar program")
        for form, blob in forms:
            self.same(f"tar --format={form}", blob)


if __name__ == "__main__":
    unittest.main()
