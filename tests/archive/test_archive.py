"""End-to-end tests of torvane-console archive-search / archive-replace and
of the archive helper script behind them, on archives made here with
Python's standard library."""

import bz2
import gzip
import hashlib
import io
import lzma
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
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


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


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


# ---- harness ----------------------------------------------------------------

class ArchiveTest(unittest.TestCase):
    """Every program runs with TMPDIR and the working directory set to the
    test's own directory."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="torvane-archive-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.tmp = os.path.join(self.dir, "tmp")
        self.root = os.path.join(self.dir, "root")
        os.mkdir(self.tmp)
        os.mkdir(self.root)
        self.env = dict(os.environ, TMPDIR=self.tmp, MORVY_BIN=MORVY)
        self.env.pop("DRAVEX_BIN", None)
        self.env.pop("TORVANE_DRAVEX", None)

    def put(self, name, data):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_prog(self, argv, **kw):
        p = subprocess.run(argv, cwd=self.dir, env=self.env,
                           capture_output=True, timeout=120, **kw)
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

    def scan_to_accept_list(self, scan_out, selected_only="0"):
        """The accept list built from a gui-scan answer, as the
        console builds it."""
        lines = ["SELECTED_ONLY\t" + selected_only]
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


# ---- every format -----------------------------------------------------------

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
                                 zipfile.ZIP_DEFLATED)
                self.assertEqual(after_info[n].date_time, info.date_time)
                self.assertEqual(after_info[n].external_attr,
                                 info.external_attr)

        # The backup holds the archive as it was, listed in the manifest.
        bdir = os.path.join(self.dir, backups[0])
        self.assertEqual(sorted(os.listdir(bdir)),
                         ["0-" + name, "manifest.tsv"])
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

        # The engine's undo gives the archive back byte for byte.
        rc, out, err = self.run_prog([RESTORE, backups[0]])
        self.assertEqual((rc, out, err), (0, "1\n", ""))
        self.assertEqual(read_bytes(path), original)
        self.assertEqual(os.stat(path).st_mtime_ns,
                         1_600_000_000_123_456_789)


# ---- the console commands ---------------------------------------------------

class ConsoleCommands(ArchiveTest):

    def setUp(self):
        super().setUp()
        with zipfile.ZipFile(os.path.join(self.root, "a.zip"), "w") as z:
            z.writestr("src/a.txt", "foo bar\n")

    def test_usage(self):
        for args, usage in (
                (["archive-search", "root"],
                 "usage: archive-search ROOT PATTERN [--apply] [toggles]\n"),
                (["archive-replace", "root", "foo"],
                 "usage: archive-replace ROOT PATTERN REPL [--apply] "
                 "[toggles]\n")):
            with self.subTest(args=args):
                self.assertEqual(self.console(*args), (2, "", usage))

    def test_replace_without_apply_changes_nothing(self):
        before = self.snapshot()
        rc, out, err = self.console("archive-replace", "root", "foo", "x")
        self.assertEqual(rc, 0)
        self.assertEqual(out, "--- root/a.zip!src/a.txt:1\n- foo bar\n"
                         "+ x bar\n")
        self.assertEqual(self.snapshot(), before)
        self.assertTmpEmpty()

    def test_search_ignores_apply(self):
        before = self.snapshot()
        rc, out, err = self.console("archive-search", "root", "foo",
                                    "--apply")
        self.assertEqual(out, "root/a.zip!src/a.txt:1: foo bar\n")
        self.assertEqual(self.snapshot(), before)

    def test_apply_without_matches_writes_nothing(self):
        before = self.snapshot()
        rc, out, err = self.console("archive-replace", "root", "nothing",
                                    "x", "--apply")
        self.assertEqual((rc, out), (0, ""))
        self.assertEqual(err, "-- 0 match(es) in 0 archive(s)\n")
        self.assertEqual(self.snapshot(), before)

    def test_toggles(self):
        self.put("sub/b.tar.gz", gzip_tar({"m.txt": b"Foo word\n"}))
        self.put(".hidden.zip", zip_of({"h.txt": b"foo\n"}))
        self.put(".git/c.zip", zip_of({"h.txt": b"foo\n"}))
        self.put(".hid/e.zip", zip_of({"e.txt": b"foo\n"}))
        self.put("node_modules/n.zip", zip_of({"h.txt": b"foo\n"}))
        self.put("w.zip", zip_of({"w.txt": b"food\n"}))
        self.put("plain.txt", b"foo\n")
        os.mkfifo(os.path.join(self.root, "pipe.zip"))  # never opened
        cases = [
            ([], ["root/a.zip!src/a.txt:1: foo bar",
                  "root/w.zip!w.txt:1: food"]),
            (["-w"], ["root/a.zip!src/a.txt:1: foo bar"]),
            (["-i"], ["root/a.zip!src/a.txt:1: foo bar",
                      "root/sub/b.tar.gz!m.txt:1: Foo word",
                      "root/w.zip!w.txt:1: food"]),
            (["-i", "-w", "--no-recursive"],
             ["root/a.zip!src/a.txt:1: foo bar"]),
            (["--hidden", "-w"], ["root/.hid/e.zip!e.txt:1: foo",
                                  "root/.hidden.zip!h.txt:1: foo",
                                  "root/a.zip!src/a.txt:1: foo bar"]),
            (["--no-find-regex", "-w"], ["root/a.zip!src/a.txt:1: foo bar"]),
        ]
        for toggles, want in cases:
            with self.subTest(toggles=toggles):
                rc, out, err = self.console("archive-search", "root", "foo",
                                            *toggles)
                self.assertEqual(out.splitlines(), want, err)
        # A literal pattern keeps its special characters.
        self.put("d.zip", zip_of({"d.txt": b"a.c abc\n"}))
        rc, out, err = self.console("archive-search", "root/d.zip", "a.c",
                                    "--no-find-regex")
        self.assertEqual(out, "root/d.zip!d.txt:1: a.c abc\n")
        rc, out, err = self.console("archive-search", "root/d.zip", "a.c",
                                    "-w")
        self.assertEqual(err, "-- 2 match(es) in 1 archive(s)\n")
        # A root that is a file is searched only when it is an archive.
        rc, out, err = self.console("archive-search", "root/plain.txt", "foo")
        self.assertEqual((out, err), ("", "-- 0 match(es) in 0 archive(s)\n"))
        # A replacement that leaves a line as it was is no match.
        rc, out, err = self.console("archive-replace", "root/w.zip", "o+",
                                    "oo", "--apply")
        self.assertEqual((out, err), ("", "-- 0 match(es) in 0 archive(s)\n"))

    def test_records_too_long_to_read_are_left_out(self):
        # A matching line, or a member name, whose record would not fit in
        # one line of the program's reading is left out with its member (and
        # an archive left without a member with it); the rest stays listed.
        long_name = "n" * 65530
        wide = b"fo" * 15000 + b"\n"
        self.put("long/l.zip", zip_of({long_name: b"foo\n", "wide.txt": wide,
                                  "z.txt": b"foo\n"}))
        self.put("long/m.zip", zip_of({"wide.txt": wide}))
        rc, out, err = self.helper(*scan_args("root/long", "o", "ooo"))
        self.assertEqual([line.split("\t")[:2] for line in out.splitlines()],
                         [["PROGRESS", "1"], ["PROGRESS", "2"],
                          ["ARCHIVE", "root/long/l.zip"], ["MEMBER", "z.txt"],
                          ["MATCH", "1"], ["END", "2"]])
        rc, out, err = self.console("archive-replace", "root/long", "o", "ooo",
                                    "--apply")
        self.assertIn("-- 2 match(es) in 1 archive(s)\n", err)
        self.assertEqual(read_members(os.path.join(self.root, "long", "l.zip"),
                                      "zip")[0],
                         {long_name: b"foo\n", "wide.txt": wide,
                          "z.txt": b"foooooo\n"})

    def test_special_characters_reach_the_helper(self):
        self.put("q.zip", zip_of({"q.txt": b'say "$HOME" 50% & `id`\n'}))
        rc, out, err = self.console("archive-replace", "root/q.zip",
                                    '"$HOME" 50% & `id`', "$1 %s &&",
                                    "--no-find-regex", "--apply")
        self.assertIn('+ say $1 %s &&\n', out)
        data, _ = read_members(os.path.join(self.root, "q.zip"), "zip")
        self.assertEqual(data, {"q.txt": b"say $1 %s &&\n"})

    def test_bad_pattern(self):
        rc, out, err = self.console("archive-search", "root", "(foo")
        self.assertEqual((rc, out), (0, ""))
        self.assertEqual(err, "bad regex: missing ), unterminated subpattern"
                         " at position 0\n-- 0 match(es) in 0 archive(s)\n")
        # A message holding a backslash arrives intact.
        rc, out, err = self.console("archive-search", "root", "\\q")
        self.assertTrue(err.startswith("bad regex: bad escape \\q"), err)
        # The helper's own answer is the single record, without END.
        rc, out, err = self.helper(*scan_args("root", "(foo", ""))
        self.assertEqual(out, "ERR\tbad regex: missing ), unterminated "
                         "subpattern at position 0\n")

    def test_group_that_does_not_exist(self):
        self.put("b.zip", zip_of({"b.txt": b"nothing here\n"}))
        rc, out, err = self.console("archive-replace", "root", "foo", "\\1",
                                    "--apply")
        self.assertEqual((rc, out), (0, ""))
        # Only the archive with a match fails.
        self.assertEqual(err, "root/a.zip: no such group\n"
                         "-- 0 match(es) in 0 archive(s)\n")
        rc, out, err = self.console("archive-replace", "root", "(f)oo",
                                    "\\1\\10\\t$1")
        self.assertEqual(out, "--- root/a.zip!src/a.txt:1\n- foo bar\n"
                         "+ ff0\t$1 bar\n")

    def test_member_name_with_a_tab(self):
        self.put("t.zip", zip_of({"we\tird\\n.txt": b"foo foo\n"}))
        rc, out, err = self.console("archive-search", "root/t.zip", "foo")
        self.assertEqual(out, "root/t.zip!we\tird\\n.txt:1: foo foo\n")
        rc, out, err = self.console("archive-replace", "root/t.zip", "foo",
                                    "bar", "--apply")
        self.assertIn("rebuilt 1 archive(s), 2 replacement(s), backup ", out)
        self.assertIn("verified root/t.zip\n", out)
        data, _ = read_members(os.path.join(self.root, "t.zip"), "zip")
        self.assertEqual(data, {"we\tird\\n.txt": b"bar bar\n"})

    def test_archive_path_with_a_tab_is_never_rewritten(self):
        path = self.put("ta\tb.zip", zip_of({"m.txt": b"foo\n"}))
        original = read_bytes(path)
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertIn("root/ta\tb.zip: a path holding a tab or line break "
                      "cannot be backed up\n", err)
        self.assertIn("verified root/a.zip\n", out)
        self.assertEqual(read_bytes(path), original)

    def test_helper_errors_do_not_stop_the_others(self):
        self.put("broken.tar.gz", b"not gzip data")
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertEqual(rc, 0)
        self.assertTrue(err.startswith("root/broken.tar.gz: "), err)
        self.assertIn("verified root/a.zip\n", out)
        # Both were examined; the failure comes before the archives found.
        self.put("c.zip", zip_of({"c.txt": b"nothing\n"}))
        rc, out, err = self.helper(*scan_args("root", "bar", "x"))
        tags = [line.split("\t")[0] for line in out.splitlines()]
        self.assertEqual(tags, ["PROGRESS"] * 3 + ["ERR", "ARCHIVE", "MEMBER",
                                                   "MATCH", "END"], out)
        self.assertEqual(out.splitlines()[-1], "END\t3")

    def test_without_python(self):
        empty = os.path.join(self.dir, "empty-path")
        os.mkdir(empty)
        self.env["PATH"] = empty
        rc, out, err = self.console("archive-search", "root", "foo")
        self.assertEqual((rc, out), (0, ""))
        self.assertEqual(err, "-- 0 match(es) in 0 archive(s)\n")


def zip_of(members):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data in members.items():
            z.writestr(name, data)
    return buf.getvalue()


def gzip_tar(members):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w:gz") as t:
        for name, data in members.items():
            i = tarfile.TarInfo(name)
            i.size = len(data)
            t.addfile(i, io.BytesIO(data))
    return buf.getvalue()


# ---- accept through the helper ----------------------------------------------

class Accept(ArchiveTest):

    def test_conflict_when_touched_between_scan_and_apply(self):
        a = self.put("a.zip", zip_of({"m.txt": b"foo\n"}))
        b = self.put("b.tar", tar_bytes(""))
        rc, scan, err = self.helper(*scan_args("root", "foo", "bar"))
        accept = self.scan_to_accept_list(scan)
        cases = [
            ("time moved", lambda: os.utime(a, ns=(5, 5))),
            ("content changed", lambda: self.put(
                "a.zip", zip_of({"m.txt": b"foo!\n"}))),
        ]
        for what, touch in cases:
            with self.subTest(what=what):
                touch()
                changed = read_bytes(a)
                for n in self.backups():
                    shutil.rmtree(os.path.join(self.dir, n))
                shutil.copy2(b, b + ".orig")
                rc, out, err = self.helper("gui-apply", accept)
                lines = out.splitlines()
                self.assertEqual(lines[1], "CONFLICT\troot/a.zip")
                self.assertEqual(lines[2], "VERIFIED\troot/b.tar")
                self.assertTrue(lines[0].startswith("REPORT\t1\t2\t"))
                self.assertEqual(read_bytes(a), changed)
                os.replace(b + ".orig", b)

        # With nothing else to do, everything conflicted.
        os.utime(b, ns=(7, 7))
        rc, out, err = self.helper("gui-apply", accept)
        self.assertEqual(out, "REPORT\t0\t0\t\nCONFLICT\troot/a.zip\n"
                         "CONFLICT\troot/b.tar\n"
                         "ERR\tall selected archives conflicted\n")

    def test_selection_and_nothing_to_accept(self):
        self.put("a.zip", zip_of({"m.txt": b"foo\nfoo\n", "n.txt": b"foo\n"}))
        deselect_n = ("MEMBER\tn.txt\t1", "MEMBER\tn.txt\t0")
        cases = [
            # Selected only: the deselected member and the left-out line
            # stay as they are.
            ("bar", "1", [deselect_n, ("LINE\t2\t1\tbar\n", "")],
             b"bar\nfoo\n"),
            # Without a SELECTED_ONLY record only selected members change.
            ("baz", "", [deselect_n], b"bar\nbaz\n"),
        ]
        for template, selected_only, edits, want in cases:
            with self.subTest(selected_only=selected_only):
                rc, scan, err = self.helper(*scan_args("root", "foo",
                                                       template))
                accept = self.scan_to_accept_list(scan, selected_only)
                text = read_bytes(accept).decode()
                if not selected_only:
                    text = text.replace("SELECTED_ONLY\t\n", "")
                for old, replacement in edits:
                    text = text.replace(old, replacement)
                with open(accept, "w") as f:
                    f.write(text)
                rc, out, err = self.helper("gui-apply", accept)
                self.assertTrue(out.startswith("REPORT\t1\t1\t"), out)
                data, _ = read_members(os.path.join(self.root, "a.zip"),
                                       "zip")
                self.assertEqual(data, {"m.txt": want, "n.txt": b"foo\n"})

        with open(accept, "w") as f:
            f.write("SELECTED_ONLY\t0\n")
        rc, out, err = self.helper("gui-apply", accept)
        self.assertEqual(out, "REPORT\t0\t0\t\n"
                         "ERR\tnothing selected to accept\n")

    def test_listed_member_left_unchanged(self):
        # One member's listed line already has its new text; the member is
        # carried over as it is while the other one changes.
        for name, make in (("a.tar.gz", gzip_tar), ("a.zip", zip_of)):
            with self.subTest(fmt=name):
                path = self.put(name, make({"m1.txt": b"foo\n",
                                            "m2.txt": b"keep\n"}))
                st = os.stat(path)
                accept = os.path.join(self.dir, "accept.tsv")
                with open(accept, "w") as f:
                    f.write("SELECTED_ONLY\t0\n"
                            "ARCHIVE\troot/%s\t%s\t%d\n"
                            "MEMBER\tm1.txt\t1\nLINE\t1\t1\tbar\n"
                            "MEMBER\tm2.txt\t1\nLINE\t1\t1\tkeep\n"
                            % (name, hashlib.sha256(read_bytes(path))
                               .hexdigest(), st.st_mtime_ns))
                rc, out, err = self.helper("gui-apply", accept)
                self.assertTrue(out.startswith("REPORT\t1\t1\t"), out)
                fmt = "zip" if name.endswith("zip") else "tar.gz"
                self.assertEqual(read_members(path, fmt)[0],
                                 {"m1.txt": b"bar\n", "m2.txt": b"keep\n"})

    @unittest.skipUnless(shutil.which("tar"), "needs GNU tar")
    def test_sparse_tar_member(self):
        # A sparse entry is written out whole as a regular file; its holes
        # read back as zeros.
        src = os.path.join(self.dir, "src")
        os.mkdir(src)
        with open(os.path.join(src, "a.txt"), "wb") as f:
            f.write(b"foo\n")
        hole = b"\0" * (1 << 20) + b"tail"
        with open(os.path.join(src, "big.dat"), "wb") as f:
            f.seek(1 << 20)
            f.write(b"tail")
        for flags in (["--format=gnu"],
                      ["--format=posix", "--sparse-version=1.0"]):
            with self.subTest(flags=flags):
                path = os.path.join(self.root, "s.tar")
                subprocess.run(["tar"] + flags + ["-cSf", path, "a.txt",
                               "big.dat"], cwd=src, check=True)
                rc, out, err = self.console("archive-replace", "root", "foo",
                                            "bar", "--apply")
                self.assertIn("verified root/s.tar\n", out, err)
                with tarfile.open(path) as t:
                    self.assertEqual([i.sparse for i in t], [None, None])
                self.assertEqual(read_members(path, "tar")[0],
                                 {"a.txt": b"bar\n", "big.dat": hole})

    def test_backup_names_in_the_same_second(self):
        self.put("a.zip", zip_of({"m.txt": b"foo\n"}))
        # Whatever second the accept falls in, its name is taken.
        now = time.time()
        for d in range(4):
            os.mkdir(os.path.join(self.dir, ".torvane-backup-" + time.strftime(
                "%Y%m%d-%H%M%S", time.localtime(now + d))))
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        made = [n for n in self.backups()
                if os.listdir(os.path.join(self.dir, n))]
        self.assertEqual(len(made), 1, out)
        self.assertTrue(made[0].endswith("-2"), made)
        self.assertIn("backup %s\n" % made[0], out)

    def test_usage_of_the_helper(self):
        for args in ([], ["gui-scan", "root"], ["nonsense", "x"]):
            with self.subTest(args=args):
                rc, out, err = self.helper(*args)
                self.assertEqual((rc, out), (2, ""))
                self.assertIn("gui-scan", err)


# ---- refused and skipped content --------------------------------------------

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


# ---- dravex -----------------------------------------------------------------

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
                self.assertEqual(err, "root/a.zip: %s\nroot/b.tar.gz: %s\n"
                                 "-- 2 match(es) in 1 archive(s)\n"
                                 % (missing, missing))
                self.assertEqual(out, "root/c.morvy!src/a.txt:1: foo bar\n"
                                 "root/c.morvy!src/a.txt:2: keep foo\\t\n")

    def test_replace_through_dravex(self):
        # With TORVANE_DRAVEX in the environment the accept reads through
        # dravex too: the members come without metadata.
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
                                 (1980, 1, 1, 0, 0, 0) if env == "1"
                                 else (2001, 2, 3, 4, 5, 6))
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
                with open(fake, "w") as f:
                    f.write("#!/bin/sh\n%s\n" % body)
                os.chmod(fake, 0o755)
                rc, out, err = self.console("archive-search", "root/a.zip",
                                            "foo", "--dravex")
                self.assertEqual(err.splitlines()[0], "root/a.zip: dravex "
                                 "failed for root/a.zip: " + message)


# ---- morvy failures ---------------------------------------------------------

class Morvy(ArchiveTest):

    def test_missing_and_failing_morvy(self):
        self.put("c.morvy", morvy_bytes())
        self.env["MORVY_BIN"] = os.path.join(self.dir, "no-morvy")
        self.env["PATH"] = os.path.dirname(sys.executable)
        rc, out, err = self.console("archive-search", "root", "foo")
        self.assertEqual(err.splitlines()[0], "root/c.morvy: morvy CLI not "
                         "found on PATH (set MORVY_BIN) - cannot read .morvy")
        # A morvy whose test of the rebuilt archive fails: nothing replaced.
        wrapper = os.path.join(self.dir, "morvy-bad-t")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nif [ \"$1\" = -t ]; then echo broken >&2; "
                    "exit 1; fi\nexec %s \"$@\"\n" % MORVY)
        os.chmod(wrapper, 0o755)
        self.env["MORVY_BIN"] = wrapper
        original = read_bytes(os.path.join(self.root, "c.morvy"))
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertIn("root/c.morvy: morvy -t verify failed: broken\n", err)
        self.assertIn("rebuilt 0 archive(s)", out)
        self.assertEqual(read_bytes(os.path.join(self.root, "c.morvy")), original)
        self.assertEqual(sorted(os.listdir(self.root)), ["c.morvy"])
        self.assertTmpEmpty()
        # A morvy that leaves out all but the first name when it creates:
        # the rebuilt archive lacks members and is discarded.
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nif [ \"$1\" = -c ]; then exec %s -c \"$2\" "
                    "\"$3\"; fi\nexec %s \"$@\"\n" % (MORVY, MORVY))
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertIn("root/c.morvy: verify failed: rebuilt members differ "
                      "from expected\n", err)
        self.assertIn("rebuilt 0 archive(s)", out)
        self.assertEqual(read_bytes(os.path.join(self.root, "c.morvy")), original)
        self.assertEqual(sorted(os.listdir(self.root)), ["c.morvy"])
        self.assertTmpEmpty()


    def test_console_reports_a_conflict(self):
        # A morvy whose first unpacking moves the archive's time: the
        # archive changes between the scan and the accept of one run.
        path = self.put("c.morvy", morvy_bytes())
        original = read_bytes(path)
        wrapper = os.path.join(self.dir, "morvy-touch")
        marker = os.path.join(self.dir, "touched")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nif [ \"$1\" = -d ] && [ ! -e %s ]; then "
                    ": > %s; touch -d @5 \"$2\"; fi\nexec %s \"$@\"\n"
                    % (marker, marker, MORVY))
        os.chmod(wrapper, 0o755)
        self.env["MORVY_BIN"] = wrapper
        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply")
        self.assertEqual(rc, 0)
        self.assertTrue(out.endswith(
            "rebuilt 0 archive(s), 0 replacement(s), backup \n"
            "CONFLICT (changed on disk, skipped): root/c.morvy\n"), out)
        self.assertEqual(err, "-- 2 match(es) in 1 archive(s)\n"
                         "all selected archives conflicted\n")
        self.assertEqual(read_bytes(path), original)
        self.assertEqual(self.backups(), [])


# ---- the temporary directory ------------------------------------------------

class TemporaryFiles(ArchiveTest):

    def test_planted_module_and_links_are_not_used(self):
        self.put("a.tar", tar_bytes(""))
        marker = os.path.join(self.dir, "planted-ran")
        for where in (self.tmp, self.dir):
            with open(os.path.join(where, "tarfile.py"), "w") as f:
                f.write("open(%r, 'w').close()\n" % marker)
        victim = os.path.join(self.dir, "victim")
        with open(victim, "w") as f:
            f.write("keep")
        tmp = self.tmp

        def plant_links():
            # Runs in the child just before it becomes the console, so the
            # pid is the console's own.
            pid = os.getpid()
            for name in ("torvane-archive-%d.py" % pid,
                         "torvane-spec-%d.tsv" % pid):
                os.symlink(victim, os.path.join(tmp, name))

        rc, out, err = self.console("archive-replace", "root", "foo", "bar",
                                    "--apply", preexec_fn=plant_links)
        self.assertEqual(rc, 0, err)
        self.assertIn("verified root/a.tar\n", out)
        self.assertFalse(os.path.exists(marker))
        self.assertEqual(read_bytes(victim), b"keep")
        left = sorted(os.listdir(self.tmp))
        self.assertEqual(len(left), 3, left)  # the plants, nothing else
        self.assertIn("tarfile.py", left)
        for name in left:
            if name != "tarfile.py":
                self.assertTrue(os.path.islink(os.path.join(tmp, name)))


if __name__ == "__main__":
    unittest.main()
