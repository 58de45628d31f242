"""End-to-end tests of torvane-console archive-search / archive-replace and
of the archive helper script behind them, on archives made here with
Python's standard library."""

import bz2
import gzip
import io
import lzma
import os
import sys
import tarfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import fixture  # noqa: E402
from fixture import read_bytes, write_program  # noqa: E402,F401

CONSOLE = os.environ["TORVANE_CONSOLE"]
RESTORE = os.environ["TORVANE_RESTORE_TOOL"]
HELPER = os.environ["TORVANE_HELPER_SCRIPT"]
MORVY = os.path.join(HERE, "morvy")
DRAVEX = os.path.join(HERE, "dravex")
MORVY_MAGIC = b"MORVY-STANDIN\n"

# The member every format carries: CRLF lines, a backslash followed by t.
TEXT = b"foo bar\r\nkeep foo\\t\r\nlast line\r\n"
NEW_TEXT = b"baz bar\r\nkeep baz\\t\r\nlast line\r\n"
BINARY = b"\x00foo\xff binary"
LATIN1 = "caf\xe9 foo\n".encode("latin-1")


# ---- archives ---------------------------------------------------------------

def tar_bytes(mode_suffix):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w" + mode_suffix,
                      format=tarfile.GNU_FORMAT) as t:
        d = tarfile.TarInfo("src")
        d.type, d.mode, d.mtime = tarfile.DIRTYPE, 0o755, 1000
        t.addfile(d)
        for name, data, mode in (("src/a.txt", TEXT, 0o640),
                                 ("src/bin.dat", BINARY, 0o600),
                                 ("src/latin.txt", LATIN1, 0o644)):
            if name == "src/latin.txt":
                # An entry of an unknown type carries data that is not a
                # member's; it must not swallow the entries after it.
                odd = tarfile.TarInfo("src/odd")
                odd.type, odd.size = b"Q", 600
                t.addfile(odd, io.BytesIO(b"q" * 600))
            i = tarfile.TarInfo(name)
            i.size, i.mode, i.mtime = len(data), mode, 1234567
            i.uname, i.gname, i.uid, i.gid = "alice", "staff", 501, 20
            t.addfile(i, io.BytesIO(data))
        link = tarfile.TarInfo("src/link")
        link.type, link.linkname, link.mtime = tarfile.SYMTYPE, "a.txt", 99
        t.addfile(link)
        hard = tarfile.TarInfo("src/hard")
        hard.type, hard.linkname = tarfile.LNKTYPE, "src/bin.dat"
        t.addfile(hard)
        fifo = tarfile.TarInfo("src/fifo")
        fifo.type = tarfile.FIFOTYPE
        t.addfile(fifo)
    return buf.getvalue()


def morvy_bytes():
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w") as t:
        for name, data in (("src/a.txt", TEXT), ("src/bin.dat", BINARY),
                           ("top.txt", b"plain\n")):
            i = tarfile.TarInfo(name)
            i.size = len(data)
            t.addfile(i, io.BytesIO(data))
    return MORVY_MAGIC + buf.getvalue()


def read_members(path, fmt):
    """{name: data} of every member with data, plus {name: TarInfo}."""
    infos = {}
    if fmt == "zip":
        with zipfile.ZipFile(path) as z:
            assert z.testzip() is None
            data = {i.filename: z.read(i) for i in z.infolist()
                    if not i.is_dir()}
            infos = {i.filename: i for i in z.infolist()}
        return data, infos
    if fmt.startswith("tar"):
        # The compression the format word names, and no other.
        with tarfile.open(path, "r:" + fmt[4:]) as t:
            data = {i.name: t.extractfile(i).read() for i in t if i.isreg()}
            infos = {i.name: i for i in t.getmembers()}
        return data, infos
    if fmt == "morvy":
        raw = read_bytes(path)
        assert raw.startswith(MORVY_MAGIC)
        with tarfile.open(fileobj=io.BytesIO(raw[len(MORVY_MAGIC):])) as t:
            return {i.name: t.extractfile(i).read() for i in t
                    if i.isreg()}, {}
    module = {"gz": gzip, "bz2": bz2, "xz": lzma}[fmt]
    with module.open(path) as f:
        return {"notes.txt": f.read()}, {}


# ---- harness ----------------------------------------------------------------

class ArchiveTest(fixture.ProgramCase):
    """The archives are put in the folder `root` inside the test's own
    directory; morvy is the stand-in, and dravex is not used unless a test
    asks for it."""

    prefix = "torvane-archive-test-"

    def setUp(self):
        super().setUp()
        self.root = os.path.join(self.dir, "root")
        os.mkdir(self.root)
        self.env["MORVY_BIN"] = MORVY
        self.env.pop("DRAVEX_BIN", None)
        self.env.pop("TORVANE_DRAVEX", None)

    def put(self, name, data):
        return super().put(os.path.join("root", name), data)

    def run_prog(self, argv, **kw):
        p = self.run_program(argv, **kw)
        return (p.returncode, p.stdout.decode("utf-8", "surrogateescape"),
                p.stderr.decode("utf-8", "surrogateescape"))

    def console(self, *args, **kw):
        return self.run_prog([CONSOLE] + list(args), **kw)

    def helper(self, *args):
        return self.run_prog([sys.executable, "-I", "-u", HELPER] +
                             list(args))

    def backups(self):
        return sorted(n for n in os.listdir(self.dir)
                      if n.startswith(".torvane-backup-"))

    def snapshot(self):
        state = {}
        for dirpath, dirnames, filenames in os.walk(self.dir):
            for n in dirnames + filenames:
                p = os.path.join(dirpath, n)
                if p == self.tmp:
                    continue  # its own temporary files come and go
                st = os.lstat(p)
                data = read_bytes(p) if os.path.isfile(p) and \
                    not os.path.islink(p) else None
                state[p] = (st.st_mtime_ns, st.st_mode, data)
        return state

    def assertTmpEmpty(self):
        self.assertEqual(os.listdir(self.tmp), [])

    def scan_to_accept_list(self, scan_out, selected_only="0", root="root"):
        """The accept list built from a gui-scan answer over `root`, as the
        console builds it."""
        lines = ["SELECTED_ONLY\t" + selected_only, "ROOT\t" + root]
        for line in scan_out.splitlines():
            f = line.split("\t")
            if f[0] == "ARCHIVE":
                lines.append("\t".join(["ARCHIVE"] + f[1:4]))
            elif f[0] == "MEMBER":
                lines.append("\t".join(["MEMBER", f[1], "1"]))
            elif f[0] == "MATCH":
                lines.append("\t".join(["LINE", f[1], f[2], f[4]]))
        accept = os.path.join(self.dir, "accept.tsv")
        with open(accept, "w") as f:
            f.write("\n".join(lines) + "\n")
        return accept


def scan_args(root, find, repl, replace="1", find_regex="1", dravex="0"):
    return ["gui-scan", root, find, repl, replace, find_regex, "1", "1", "0",
            "1", "0", dravex]


def zip_of(members):
    """A zip of `members` ({name: data}), stored without compression."""
    return fixture.zip_bytes(members, zipfile.ZIP_STORED)


def gzip_tar(members):
    """A .tar.gz of `members` ({name: data})."""
    return fixture.tar_bytes(members, "w:gz", tarfile.PAX_FORMAT)
