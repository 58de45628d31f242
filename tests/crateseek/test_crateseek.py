"""End-to-end tests of the crateseek program on archives built here.

The program under test is CRATESEEK_BIN. Archives come from Python's
standard library and from the zstd, lz4 and 7z programs; the morvy format
uses the stand-in program named by MORVY_STANDIN when it exists.
"""

import csv
import io
import json
import os
import shutil
import stat
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile
import zlib
import bz2
import gzip
import lzma

BIN = os.environ.get("CRATESEEK_BIN", "crateseek")
MORVY = os.environ.get("MORVY_STANDIN", "")
MIB = 1 << 20


# ---------------------------------------------------------------------------
# Archive builders

def zip_bytes(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as zf:
        for name, data in entries:
            zf.writestr(name, data)
    return buf.getvalue()


def tar_bytes(entries, fmt=tarfile.USTAR_FORMAT):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=fmt) as tf:
        for name, data in entries:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tf.addfile(info, io.BytesIO(data))
    return buf.getvalue()


def tool_bytes(argv, data):
    return subprocess.run(argv, input=data, check=True,
                          stdout=subprocess.PIPE).stdout


def zst(data):
    return tool_bytes(["zstd", "-q", "-c"], data)


def lz4(data):
    return tool_bytes(["lz4", "-q", "-c"], data)


def sevenz_bytes(entries, workdir):
    stage = tempfile.mkdtemp(dir=workdir)
    for name, data in entries:
        path = os.path.join(stage, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as fh:
            fh.write(data)
    out = os.path.join(workdir, "built.7z")
    subprocess.run(["7z", "a", "-bd", "-y", "-spd", "--", out] + [n for n, _ in entries],
                   cwd=stage, check=True, stdout=subprocess.DEVNULL)
    with open(out, "rb") as fh:
        data = fh.read()
    os.remove(out)
    shutil.rmtree(stage)
    return data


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


# ---------------------------------------------------------------------------

class CrateseekTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="crateseek-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)
        self.env = dict(os.environ, TMPDIR=self.tmp)
        self.env.pop("MORVY_BIN", None)
        self.env.pop("TEMP", None)

    def put(self, name, data):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as fh:
            fh.write(data)
        return path

    def run_cs(self, *args, env=None):
        proc = subprocess.run([BIN] + list(args), cwd=self.dir,
                              env=env or self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)
        proc.out = proc.stdout.decode("utf-8", "replace")
        proc.err = proc.stderr.decode("utf-8", "replace")
        return proc

    def json_run(self, *args, env=None):
        proc = self.run_cs(*args, "--format", "json", env=env)
        self.assertEqual(proc.err, "")
        return proc.returncode, json.loads(proc.out)

    def warnings(self, proc):
        return [line[len("warning: "):] for line in proc.err.splitlines()
                if line.startswith("warning: ")]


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
                self.assertEqual(rc, 0)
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
        # Names that 7z would read as a switch, a list file or a wildcard.
        data = sevenz_bytes([("-dash.txt", b"Needle dash\n"),
                             ("@list.txt", b"Needle at\n"),
                             ("star*.txt", b"Needle star\n"),
                             ("sub/x.txt", b"other\n")], self.dir)
        rc, doc = self.json_run("search", "Needle", "--mode", "content",
                                self.put("n.7z", data))
        self.assertEqual(rc, 0)
        self.assertEqual(sorted((h["member"], h["context"])
                                for h in doc["hits"]),
                         [("-dash.txt", "Needle dash"),
                          ("@list.txt", "Needle at"),
                          ("star*.txt", "Needle star")])
        rc, doc = self.json_run("list", self.put("n2.7z", data))
        self.assertEqual(sorted(m["path"] for m in doc["members"]),
                         ["-dash.txt", "@list.txt", "star*.txt", "sub/x.txt"])

    def test_missing_tools(self):
        shim = os.path.join(self.dir, "shim")
        os.mkdir(shim)
        os.symlink(shutil.which("python3"), os.path.join(shim, "python3"))
        env = dict(self.env, PATH=shim)
        seven = self.put("a.7z", sevenz_bytes([("x.txt", b"x")], self.dir))
        proc = self.run_cs("list", seven, env=env)
        self.assertEqual(proc.returncode, 1)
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
        self.assertEqual(proc.returncode, 0)
        self.assertIn(zs + "!b.txt.zst\t", proc.out)
        self.assertTrue(proc.out.rstrip().endswith("\terror"), proc.out)
        self.assertTrue(self.warnings(proc)[0].startswith(
            zs + ": FileNotFoundError: "), proc.err)
        proc = self.run_cs("list", self.put("c.morvy", b"x"), env=env)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(self.warnings(proc),
                         ["morvy-bin not found (set MORVY_BIN)"])

    def test_morvy_program_gets_its_directory_as_library_path(self):
        fake = self.put("tools/morvy-fake", (
            "#!%s\nimport os, sys\nsys.stderr.write(os.environ"
            "['LD_LIBRARY_PATH'] + ' ' + ' '.join(sys.argv[1:]))\n"
            "sys.exit(3)\n" % sys.executable).encode())
        os.chmod(fake, 0o755)
        env = dict(self.env, MORVY_BIN=fake, LD_LIBRARY_PATH="/old/lib")
        proc = self.run_cs("list", self.put("x.morvy", b"x"), env=env)
        self.assertEqual(proc.returncode, 1)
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


@unittest.skipUnless(MORVY and os.access(MORVY, os.X_OK),
                     "morvy stand-in not built")
class MorvyTest(CrateseekTest):
    def test_members_through_the_morvy_program(self):
        src = os.path.join(self.dir, "src")
        os.makedirs(os.path.join(src, "b"))
        with open(os.path.join(src, "b", "two.txt"), "wb") as fh:
            fh.write(b"a Needle in morvy\n")
        with open(os.path.join(src, "one.txt"), "wb") as fh:
            fh.write(b"nothing\n")
        archive = os.path.join(self.dir, "set.morvy")
        subprocess.run([MORVY, "-c", archive, "one.txt", "b/two.txt"],
                       cwd=src, check=True, stdout=subprocess.DEVNULL)
        env = dict(self.env, MORVY_BIN=MORVY)
        rc, doc = self.json_run("list", archive, env=env)
        self.assertEqual(rc, 0)
        self.assertEqual([(m["path"], m["kind"]) for m in doc["members"]],
                         [("one.txt", "morvy"), ("b/two.txt", "morvy")])
        proc = self.run_cs("search", "Needle", archive, env=env)
        self.assertEqual(proc.out, archive + "!b/two.txt:1:3: "
                                             "a Needle in morvy\n")
        proc = self.run_cs("formats", env=env)
        self.assertIn("morvy-bin: " + os.path.abspath(MORVY), proc.out)

    def test_a_failing_morvy_program_is_reported(self):
        env = dict(self.env, MORVY_BIN=MORVY)
        proc = self.run_cs("list", self.put("bad.morvy", b"not morvy"),
                           env=env)
        self.assertEqual(proc.returncode, 1)
        warns = self.warnings(proc)
        self.assertEqual(len(warns), 1)
        self.assertTrue(warns[0].startswith("morvy list failed: morvy: "),
                        warns[0])
        self.assertEqual(os.listdir(self.tmp), [])


class NestingTest(CrateseekTest):
    def setUp(self):
        super().setUp()
        inner = zip_bytes([("deep.txt", b"a Needle deep\n")],
                          zipfile.ZIP_STORED)
        mid = tar_bytes([("pkg/inner.zip", inner)])
        self.path = self.put("outer.zip", zip_bytes(
            [("mid.tar", mid), ("top.txt", b"top\n")]))

    def listing(self, *opts):
        rc, doc = self.json_run("list", self.path, *opts)
        return [(m["archive"], m["path"], m["depth"], m["kind"])
                for m in doc["members"]]

    def test_depths_and_labels(self):
        p = self.path
        self.assertEqual(self.listing(), [
            (p, "mid.tar", 0, "zip"),
            (p + "!mid.tar", "pkg/inner.zip", 1, "tar"),
            (p + "!mid.tar!pkg/inner.zip", "deep.txt", 2, "zip"),
            (p, "top.txt", 0, "zip")])
        proc = self.run_cs("search", "Needle", p)
        self.assertEqual(proc.out, p + "!mid.tar!pkg/inner.zip!deep.txt:1:3: "
                                       "a Needle deep\n")

    def test_depth_limit_and_no_nested(self):
        p = self.path
        self.assertEqual(self.listing("--max-depth", "1"), [
            (p, "mid.tar", 0, "zip"),
            (p + "!mid.tar", "pkg/inner.zip", 1, "tar"),
            (p, "top.txt", 0, "zip")])
        # The unopened inner zip is an archive by name: not searched as text.
        proc = self.run_cs("search", "Needle", p, "--max-depth", "1",
                           "--binary")
        self.assertEqual((proc.returncode, proc.out), (1, ""))
        self.assertEqual(self.listing("--no-nested"), [
            (p, "mid.tar", 0, "zip"), (p, "top.txt", 0, "zip")])
        # With nesting off the tar is plain bytes; its headers hold zero
        # bytes, so only --binary searches it.
        proc = self.run_cs("search", "Needle", p, "--no-nested")
        self.assertEqual(proc.returncode, 1)
        proc = self.run_cs("search", "Needle", p, "--no-nested", "--binary",
                           "--mode", "content")
        self.assertEqual(proc.returncode, 0)
        self.assertTrue(proc.out.startswith(p + "!mid.tar:"), proc.out)

    def test_directory_walk_takes_archives_in_name_order(self):
        d = os.path.join(self.dir, "tree")
        os.makedirs(os.path.join(d, "sub"))
        for name in ("b.zip", "a.tar.gz", "sub/c.gz", "sub/d.zstd",
                     "skip.txt"):
            data = {"b.zip": zip_bytes([("x.txt", b"Needle b")]),
                    "a.tar.gz": gzip.compress(tar_bytes(
                        [("y.txt", b"Needle a")])),
                    "sub/c.gz": gzip.compress(b"Needle c"),
                    "sub/d.zstd": zst(b"Needle d"),
                    "skip.txt": b"Needle skip"}[name]
            self.put(os.path.join("tree", name), data)
        rc, doc = self.json_run("search", "Needle", "tree")
        self.assertEqual([h["archive"] for h in doc["hits"]],
                         [os.path.join("tree", "a.tar.gz"),
                          os.path.join("tree", "b.zip"),
                          os.path.join("tree", "sub", "c.gz"),
                          os.path.join("tree", "sub", "d.zstd")])
        self.assertEqual(doc["stats"]["archives"], 4)


class CommandLineTest(CrateseekTest):
    def setUp(self):
        super().setUp()
        self.path = self.put("m.zip", zip_bytes([
            ("src/main.c", b"int main() {\n  if (x) return -1;\n"
                           b"  // TODO: fix Needle\n}\n"),
            ("docs/Needle.TXT", b"nothing to see\n"),
            ("docs/notes.txt", b"a\nb\nNeedle\nc\nd\n"),
            ("bin/blob.dat", b"\x00\x01Needle"),
        ]))

    def hits(self, *args):
        rc, doc = self.json_run("search", *args)
        return rc, [(h["member"], h["kind"], h["line"], h["column"])
                    for h in doc["hits"]]

    def test_options_anywhere_and_double_dash(self):
        p = self.path
        orders = [
            ["search", "-i", "--mode", "content", "needle", p],
            ["search", "needle", p, "-i", "--mode", "content"],
            ["search", "needle", "--mode", "content", p, "-i"],
            ["search", "--mode=content", "needle", "-i", p],
        ]
        outputs = {self.run_cs(*args).out for args in orders}
        self.assertEqual(len(outputs), 1, outputs)
        self.assertEqual(outputs.pop().count("\n"), 2)
        # After "--" a dashed argument is the pattern; "-1" is in main.c.
        for dashed in ("-1", "-1;"):
            with self.subTest(pattern=dashed):
                proc = self.run_cs("search", "--mode", "content", "--",
                                   dashed, p)
                self.assertEqual(proc.out,
                                 p + "!src/main.c:2:17: if (x) return -1;\n")
        # A value that begins with a dash stays the option's value.
        proc = self.run_cs("search", "x", p, "--ext", "-nothing")
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.out, "")

    def test_mode_glob_ext_and_sizes(self):
        p = self.path
        cases = [
            (["--mode", "name"], [("docs/Needle.TXT", "name", 0, 6)]),
            (["--mode", "content"], [("src/main.c", "content", 3, 16),
                                     ("docs/notes.txt", "content", 3, 1)]),
            ([], [("src/main.c", "content", 3, 16),
                  ("docs/Needle.TXT", "name", 0, 6),
                  ("docs/notes.txt", "content", 3, 1)]),
            (["--binary", "--mode", "content"],
             [("src/main.c", "content", 3, 16),
              ("docs/notes.txt", "content", 3, 1),
              ("bin/blob.dat", "content", 1, 3)]),
            (["--name-glob", "docs/*"], [("docs/Needle.TXT", "name", 0, 6),
                                         ("docs/notes.txt", "content", 3, 1)]),
            (["--name-glob", "*.c"], [("src/main.c", "content", 3, 16)]),
            (["--name-glob", "*.txt"], [("docs/notes.txt", "content", 3, 1)]),
            (["--ext", "txt"], [("docs/Needle.TXT", "name", 0, 6),
                                ("docs/notes.txt", "content", 3, 1)]),
            (["--ext", ".C", "--ext", "dat", "--binary"],
             [("src/main.c", "content", 3, 16),
              ("bin/blob.dat", "content", 1, 3)]),
            (["--min-size", "15", "--max-size", "15"],
             [("docs/Needle.TXT", "name", 0, 6),
              ("docs/notes.txt", "content", 3, 1)]),
            (["--max-size", "10", "--binary"],
             [("bin/blob.dat", "content", 1, 3)]),
            (["--max-results", "2"], [("src/main.c", "content", 3, 16),
                                      ("docs/Needle.TXT", "name", 0, 6)]),
            (["-w", "--mode", "content", "Need"], None),
        ]
        for opts, expected in cases:
            with self.subTest(opts=opts):
                pattern = [] if opts[-1:] == ["Need"] else ["Needle"]
                rc, got = self.hits(*pattern, p, *opts)
                self.assertEqual(got, expected or [])
                self.assertEqual(rc, 0 if expected else 1)

    def test_context_lines(self):
        rc, doc = self.json_run("search", "Needle", self.path, "-C", "1",
                                "--name-glob", "*notes*")
        self.assertEqual([h["context"] for h in doc["hits"]], ["b | Needle | c"])
        rc, doc = self.json_run("search", "Needle", self.path, "-C5",
                                "--name-glob", "*notes*")
        self.assertEqual(doc["hits"][0]["context"], "a | b | Needle | c | d")
        rc, doc = self.json_run("search", "-e", "^a$", self.path, "-C", "2",
                                "--name-glob", "*notes*")
        self.assertEqual(doc["hits"][0]["context"], "a | b | Needle")
        # Matches are cut to 200 characters, a context line to 300 and
        # joined context lines to 500.
        long_line = "  " + "x" * 100 + "Needle" + "y" * 600 + "  "
        p = self.put("long.gz", gzip.compress(
            f"{'a' * 400}\n{long_line}\n".encode()))
        rc, doc = self.json_run("search", "-e", "Needle.*", p)
        hit = doc["hits"][0]
        self.assertEqual(hit["match"], ("Needle" + "y" * 600)[:200])
        self.assertEqual(hit["context"], long_line.strip()[:300])
        rc, doc = self.json_run("search", "-e", "Needle.*", p, "-C", "1")
        self.assertEqual(doc["hits"][0]["context"],
                         ("a" * 400 + " | " + long_line.strip())[:500])

    def test_max_results_ends_each_walk(self):
        # Once the cap is reached, the rest of the input is not walked, and
        # every later input stops after its first member.
        first = self.put("one.zip", zip_bytes(
            [("a.txt", b"Needle"), ("b.txt", b"Needle"), ("c.txt", b"x")]))
        second = self.put("two.zip", zip_bytes(
            [("d.txt", b"Needle"), ("e.txt", b"Needle")]))
        rc, doc = self.json_run("search", "Needle", first, second,
                                "--max-results", "1", "--mode", "content")
        self.assertEqual(rc, 0)
        self.assertEqual([h["member"] for h in doc["hits"]], ["a.txt"])
        self.assertEqual(doc["stats"], {"members": 2, "bytes": 12,
                                        "archives": 2})

    def test_line_boundaries_and_columns(self):
        text = "x\r\ny Needle\rz\x0cNeedle \u2028é Needle\n".encode()
        p = self.put("lines.txt.gz", gzip.compress(text))
        rc, doc = self.json_run("search", "Needle", p)
        self.assertEqual([(h["line"], h["column"], h["context"])
                          for h in doc["hits"]],
                         [(2, 3, "y Needle"), (4, 1, "Needle"),
                          (5, 3, "é Needle")])
        rc, doc = self.json_run("search", "-e", "^Needle", p)
        self.assertEqual([h["line"] for h in doc["hits"]], [4])

    def test_line_anchors_and_matches_across_lines(self):
        text = (b"ab\r\nxab ab\r\na\nb\n\nend ab\n")
        p = self.put("anchors.gz", gzip.compress(text))
        cases = [
            (["ab"], [(1, 1), (2, 2), (2, 5), (6, 5)]),
            (["-e", "ab$"], [(1, 1), (2, 5), (6, 5)]),
            (["-e", "^ab"], [(1, 1)]),
            (["-e", r"a\s+b"], []),          # never across a line end
            (["-e", "^$"], [(5, 1)]),        # the empty line, nothing more
            # Repeats that never give back what they took, even a line end.
            (["-e", r"b(?>\s*)$"], [(1, 2), (2, 6), (4, 1), (6, 6)]),
            (["-e", r"b\s*+$"], [(1, 2), (2, 6), (4, 1), (6, 6)]),
            (["-w", "ab"], [(1, 1), (2, 5), (6, 5)]),
            (["-i", "AB"], [(1, 1), (2, 2), (2, 5), (6, 5)]),
        ]
        for opts, expected in cases:
            with self.subTest(opts=opts):
                rc, doc = self.json_run("search", *opts, p, "--mode",
                                        "content")
                self.assertEqual([(h["line"], h["column"])
                                  for h in doc["hits"]], expected)

    def test_exit_statuses_and_messages(self):
        p = self.path
        cases = [
            (["search", "Needle", p], 0, None),
            (["search", "absent-text", p], 1, None),
            (["search", "Needle", os.path.join(self.dir, "missing.zip")], 1,
             None),
            (["list", p], 0, None),
            (["list", self.put("empty.zip", zip_bytes([]))], 1, None),
            (["search", p], 2, "search requires a pattern or --construct\n"),
            (["search", "", p], 2, "search requires a pattern or --construct\n"),
            (["search", "-e", "a(b", p], 2, "bad regex: "),
            (["extract", "Needle", p], 2,
             "extract requires --extract DIR (explicit; default is "
             "read-only)\n"),
            (["search", "--mode", "bogus", "x", p], 2, "usage: "),
            (["search", "-C", "many", "x", p], 2, "usage: "),
            (["search", "--frobnicate", "x", p], 2, "usage: "),
            (["search"], 2, "usage: "),
            (["search", "--encoding", "no-such-codec", "x", p], 2, "usage: "),
            (["search", "--encoding", "rot13", "x", p], 2, "usage: "),
            ([], 2, "usage: "),
            (["formats"], 0, None),
            (["constructs"], 0, None),
        ]
        for args, status, err in cases:
            with self.subTest(args=args):
                proc = self.run_cs(*args)
                self.assertEqual(proc.returncode, status, proc.err)
                if err:
                    self.assertTrue(
                        (proc.err + proc.out).startswith(err) or
                        err in proc.err, proc.err)
        proc = self.run_cs("search", "--encoding", "no-such-codec", "x", p)
        self.assertIn("no-such-codec", proc.err)
        proc = self.run_cs("search", "Needle", p, "/nonexistent/x.zip")
        self.assertEqual(proc.returncode, 0)
        self.assertIn("No such file or directory", proc.err)
        self.assertTrue(proc.err.endswith(
            "# 2 archive(s), 4 member(s), 3 hit(s), 1 warning(s)\n"), proc.err)

    def test_help_and_version(self):
        proc = self.run_cs("-h")
        self.assertEqual(proc.returncode, 0)
        self.assertIn("vantor-crateseek: search inside archives without "
                      "extracting them.", proc.out)
        proc = self.run_cs("search", "--help")
        self.assertEqual(proc.returncode, 0)
        self.assertIn("--max-member", proc.out)
        self.assertEqual(self.run_cs("list", "--version", "x").returncode, 2)

    def test_encodings(self):
        p = self.put("l1.txt.gz", gzip.compress("caf\xe9 Needle\n".encode(
            "latin-1")))
        rc, doc = self.json_run("search", "Needle", p, "--encoding", "latin-1")
        self.assertEqual(doc["hits"][0]["context"], "caf\xe9 Needle")
        rc, doc = self.json_run("search", "Needle", p)
        self.assertEqual(doc["hits"][0]["context"], "caf\ufffd Needle")

    def test_output_the_terminal_cannot_encode(self):
        # tar keeps a name that is no UTF-8 as it is; text output cannot
        # show it, JSON escapes it.
        buf = io.BytesIO()
        with tarfile.open(fileobj=buf, mode="w",
                          format=tarfile.GNU_FORMAT,
                          encoding="latin-1") as tf:
            info = tarfile.TarInfo("caf\xe9.txt")
            info.size = 7
            tf.addfile(info, io.BytesIO(b"Needle\n"))
        p = self.put("odd.tar", buf.getvalue())
        proc = self.run_cs("search", "Needle", p)
        self.assertNotEqual(proc.returncode, 0)
        self.assertEqual(proc.out, "")
        self.assertIn("cannot represent", proc.err)
        rc, doc = self.json_run("search", "Needle", p)
        self.assertEqual(rc, 0)
        self.assertEqual(len(doc["hits"]), 1)


class OutputFormsTest(CrateseekTest):
    def setUp(self):
        super().setUp()
        self.path = self.put("o.zip", zip_bytes([
            ("q.txt", b'say "Needle", then, Needle\n'),
            ("\u00fcber/Needle.txt", b"x\n")]))

    def test_json_document(self):
        rc, doc = self.json_run("search", "Needle", self.path)
        self.assertEqual(list(doc), ["stats", "errors", "members", "hits"])
        self.assertEqual(list(doc["stats"]), ["members", "bytes", "archives"])
        self.assertEqual(doc["stats"], {"members": 2, "bytes": 29,
                                        "archives": 1})
        self.assertEqual(doc["members"], [])
        self.assertEqual(list(doc["hits"][0]), [
            "archive", "member", "depth", "line", "column", "match",
            "context", "kind"])
        self.assertEqual([(h["member"], h["column"], h["kind"])
                          for h in doc["hits"]],
                         [("q.txt", 6, "content"), ("q.txt", 21, "content"),
                          ("\u00fcber/Needle.txt", 6, "name")])
        raw = self.run_cs("search", "Needle", self.path, "--format", "json")
        self.assertIn(b"\\u00fcber", raw.stdout)
        self.assertTrue(raw.stdout.isascii())
        rc, doc = self.json_run("list", self.path)
        self.assertEqual(doc["members"][1], {
            "archive": self.path, "path": "\u00fcber/Needle.txt", "size": 2,
            "depth": 0, "kind": "zip"})
        self.assertEqual(doc["hits"], [])

    def test_csv_rows(self):
        proc = self.run_cs("search", "Needle", self.path, "--format", "csv")
        self.assertEqual(proc.err, "")
        self.assertTrue(proc.stdout.endswith(b"\r\n"))
        rows = list(csv.reader(io.StringIO(proc.stdout.decode(), newline="")))
        self.assertEqual(rows[0], ["archive", "member", "depth", "line",
                                   "column", "match", "context"])
        self.assertEqual(rows[1], [self.path, "q.txt", "0", "1", "6", "Needle",
                                   'say "Needle", then, Needle'])
        self.assertIn(b'"say ""Needle"", then, Needle"', proc.stdout)
        self.assertEqual(len(rows), 4)
        proc = self.run_cs("list", self.path, "--format", "csv")
        self.assertEqual(proc.stdout, b"archive,member,depth,line,column,"
                                      b"match,context\r\n")

    def test_text_forms(self):
        proc = self.run_cs("list", self.path)
        self.assertEqual(proc.out, f"{self.path}!q.txt\t27\tdepth=0\tzip\n"
                                   f"{self.path}!\u00fcber/Needle.txt\t2\t"
                                   "depth=0\tzip\n")
        proc = self.run_cs("search", "Needle", self.path, "--mode", "name")
        self.assertEqual(proc.out, f"{self.path}!\u00fcber/Needle.txt: "
                                   "\u00fcber/Needle.txt\n")
        self.assertEqual(proc.err, "# 1 archive(s), 2 member(s), 1 hit(s), "
                                   "0 warning(s)\n")


class ExtractTest(CrateseekTest):
    def setUp(self):
        super().setUp()
        self.out = os.path.join(self.dir, "out")
        os.mkdir(self.out)
        self.sentinel = self.put("sentinel.txt", b"keep me")

    def assert_sentinel(self):
        with open(self.sentinel, "rb") as fh:
            self.assertEqual(fh.read(), b"keep me")

    def test_unsafe_paths_are_refused(self):
        for member in ("../sentinel.txt", "a/../../sentinel.txt",
                       self.sentinel, "C:/sentinel.txt", "C:sentinel.txt",
                       "../out-sibling.txt"):
            with self.subTest(member=member):
                p = self.put("evil.tar", tar_bytes(
                    [(member, b"overwritten"), ("ok.txt", b"fine")]))
                proc = self.run_cs("extract", p, "--extract", self.out,
                                   "--overwrite")
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(self.warnings(proc), [
                    f"unsafe member path refused: {member}"])
                self.assert_sentinel()
                self.assertEqual(os.listdir(self.out), ["ok.txt"])
                os.remove(os.path.join(self.out, "ok.txt"))
        p = self.put("only-evil.zip", zip_bytes([("../x.txt", b"x")]))
        proc = self.run_cs("extract", p, "--extract", self.out)
        self.assertEqual(proc.returncode, 1)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x.txt")))

    def test_existing_files_and_overwrite(self):
        p = self.put("e.zip", zip_bytes([("d/a.txt", b"new Needle"),
                                         ("b.txt", b"other")]))
        target = os.path.join(self.out, "d", "a.txt")
        os.makedirs(os.path.dirname(target))
        with open(target, "wb") as fh:
            fh.write(b"old")
        proc = self.run_cs("extract", "Needle", p, "--extract", self.out)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(self.warnings(proc), [
            f"exists, skipped (use --overwrite): {target}"])
        with open(target, "rb") as fh:
            self.assertEqual(fh.read(), b"old")
        proc = self.run_cs("extract", "Needle", p, "--extract", self.out,
                           "--overwrite")
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(proc.out, f"{p}!d/a.txt: {target}\n")
        with open(target, "rb") as fh:
            self.assertEqual(fh.read(), b"new Needle")
        self.assertFalse(os.path.exists(os.path.join(self.out, "b.txt")))

    def test_symlink_in_destination_is_not_followed(self):
        link = os.path.join(self.out, "a.txt")
        os.symlink(self.sentinel, link)
        p = self.put("s.zip", zip_bytes([("a.txt", b"overwritten")]))
        proc = self.run_cs("extract", p, "--extract", self.out, "--overwrite")
        self.assertEqual(proc.returncode, 1)
        self.assert_sentinel()

    def test_without_pattern_every_member_and_nested_ones(self):
        inner = zip_bytes([("in.txt", b"inner")])
        p = self.put("all.zip", zip_bytes([("n/inner.zip", inner),
                                           ("x.dat", b"\x00bin"),
                                           ("y.txt", b"text")]))
        rc, doc = self.json_run("extract", p, "--extract", self.out,
                                "--ext", "txt", "--name-glob", "nothing")
        self.assertEqual(rc, 0)
        self.assertEqual([(h["member"], h["kind"], h["match"])
                          for h in doc["hits"]],
                         [("n/inner.zip", "extract", "extracted"),
                          ("in.txt", "extract", "extracted"),
                          ("x.dat", "extract", "extracted"),
                          ("y.txt", "extract", "extracted")])
        with open(os.path.join(self.out, "in.txt"), "rb") as fh:
            self.assertEqual(fh.read(), b"inner")
        with open(os.path.join(self.out, "n", "inner.zip"), "rb") as fh:
            self.assertEqual(fh.read(), inner)

    def test_error_members_are_never_written(self):
        p = self.put("bad.zip", b"PK\x03\x04 not really a zip")
        proc = self.run_cs("extract", p, "--extract", self.out)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(os.listdir(self.out), [])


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
        cls.fixtures = tempfile.mkdtemp(prefix="crateseek-caps-")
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

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.fixtures, True)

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
                           ("t.tar.zst", zst(t))):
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


class BrokenArchivesTest(CrateseekTest):
    def test_broken_archives_become_error_members(self):
        good = zip_bytes([("a.txt", b"Needle one"), ("b.txt", b"x" * 5000)])
        stored = bytearray(zip_bytes([("a.txt", b"Needle one"),
                                      ("b.txt", b"Needle two")],
                                     zipfile.ZIP_STORED))
        at = stored.index(b"Needle two")
        stored[at] = ord("X")  # the CRC no longer fits
        tgz = gzip.compress(tar_bytes([("t.txt", b"Needle t" * 2000)]))
        cases = [
            ("crc.zip", bytes(stored), ["a.txt"], "BadZipFile: Bad CRC-32"),
            ("cut.tar.gz", tgz[:len(tgz) // 2], [], "EOFError: "),
            ("cut.zip", good[:len(good) // 2], [], "BadZipFile: "),
            ("enc.zip", encrypted_zip(b"Needle plain"), ["plain.txt"],
             "RuntimeError: File <ZipInfo filename='secret.txt'"),
            ("junk.xz", b"\xfd7zXZ\x00" + b"\x01" * 40, [], "LZMAError: "),
            ("junk.7z", b"7z\xbc\xaf\x27\x1c" + b"\x00" * 40, [], ""),
        ]
        for name, data, kept, message in cases:
            with self.subTest(name=name):
                path = self.put(name, data)
                other = self.put("fine.gz", gzip.compress(b"Needle fine"))
                proc = self.run_cs("list", path, other)
                self.assertEqual(proc.returncode, 0)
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


class ConstructsTest(CrateseekTest):
    # construct, a line it matches, what it matches there, a near miss.
    SAMPLES = [
        ("html-tag", "see <a class=x> here", "<a class=x>", "if a < b > c"),
        ("html-link", 'x href = "/p?q=1" y', 'href = "/p?q=1"',
         "x href=/p y"),
        ("if", "  } else if (a) {", "if (", "elif (a):"),
        ("for-loop", "for(i=0;;)", "for(", "format(x)"),
        ("while-loop", "do {} while (1);", "while (", "meanwhile (x)"),
        ("function", "async function load() {", "function load",
         "functional style"),
        ("class", "class Foo(Base):", "class Foo", "subclass Foo"),
        ("import", "#include <stdio.h>", "#include <stdio.h>",
         "x = import_module"),
        ("todo", "x = 1  # FIXME later", "FIXME later", "todo: lower case"),
        ("url", 'go to https://example.org/a?b=c"', "https://example.org/a?b=c",
         "ftp://example.org/"),
        ("email", "mail a.b+c@host-x.example.com now",
         "a.b+c@host-x.example.com", "root@localhost"),
        ("ipv4", "addr 10.0.255.1 up", "10.0.255.1", "only 10.0.255 here"),
        ("version", "release v1.2.3 done", "v1.2.3", "build 12 done"),
        ("hex", "mask 0xFFab0 set", "0xFFab0", "size 10x5"),
        ("assignment", "  total = a + b", "  total = a + b", "a == b"),
        ("comment", "   // a note", "   // a note", "x = 1 // late"),
        ("sql", "q = 'SELECT * FROM t'", "SELECT * FROM t'",
         "select lower case"),
        ("secret-word", "PASSWORD: hunter2", "PASSWORD: hunter2",
         "passwords=1"),
    ]

    def listing(self):
        proc = self.run_cs("constructs")
        self.assertEqual((proc.returncode, proc.err), (0, ""))
        self.assertTrue(proc.out.endswith("\n"))
        rows = [line.split("\t") for line in proc.out.splitlines()]
        for row in rows:
            self.assertEqual(len(row), 2, row)
        return rows

    def test_listing_names_every_construct_in_name_order(self):
        names = [name for name, _ in self.listing()]
        self.assertEqual(names, sorted(name for name, *_ in self.SAMPLES))

    def test_each_listed_pattern_finds_its_sample_and_skips_its_miss(self):
        patterns = dict(self.listing())
        lines = [row[1] for row in self.SAMPLES] + \
            [row[3] for row in self.SAMPLES]
        path = self.put("samples.tar.gz", gzip.compress(tar_bytes(
            [("s.txt", "\n".join(lines).encode() + b"\n")])))
        misses = len(self.SAMPLES)
        for number, (name, _, expected, _) in enumerate(self.SAMPLES, 1):
            with self.subTest(construct=name):
                rc, doc = self.json_run("search", "--construct", name, path,
                                        "--mode", "content")
                found = [(h["line"], h["match"]) for h in doc["hits"]]
                self.assertIn((number, expected), found)
                self.assertNotIn(number + misses, [n for n, _ in found])
                # The listed text is the pattern that --construct uses.
                rc, doc = self.json_run("search", "-e", "--mode", "content",
                                        patterns[name], path)
                self.assertEqual(
                    [(h["line"], h["match"]) for h in doc["hits"]], found)

    def test_construct_replaces_the_pattern_and_keeps_its_flags(self):
        path = self.put("s.gz", gzip.compress(
            b"user Password: x\nno passwords=1\n// TODO fix\n"))
        for opts in ([], ["-i"], ["-w"], ["-w", "-i"]):
            with self.subTest(opts=opts):
                rc, doc = self.json_run("search", "--construct",
                                        "secret-word", *opts, path)
                self.assertEqual([h["line"] for h in doc["hits"]], [1])
        # With one positional argument it is the path; with two the
        # pattern is ignored.
        rc, doc = self.json_run("search", "--construct", "todo", path)
        self.assertEqual([h["match"] for h in doc["hits"]], ["TODO fix"])
        rc, doc = self.json_run("search", "ignored", path, "--construct",
                                "todo")
        self.assertEqual([h["match"] for h in doc["hits"]], ["TODO fix"])
        rc, doc = self.json_run("search", "--construct", "todo", "", path)
        self.assertEqual([h["match"] for h in doc["hits"]], ["TODO fix"])


FAKE_PYTHON = """#!{python}
import json, os, stat, sys
script = sys.argv[2]
st = os.stat(script)
with open(script, "rb") as fh:
    first = fh.readline()
here = os.path.dirname(script)
json.dump({{"argv": sys.argv[1:], "mode": stat.S_IMODE(st.st_mode),
           "first": first.decode(), "dir": os.path.dirname(here),
           "dir_mode": stat.S_IMODE(os.stat(here).st_mode)}},
          sys.stdout)
sys.exit(7)
"""


class LauncherTest(CrateseekTest):
    def fake_python(self):
        bindir = os.path.join(self.dir, "fakebin")
        os.mkdir(bindir)
        fake = os.path.join(bindir, "python3")
        with open(fake, "w") as fh:
            fh.write(FAKE_PYTHON.format(python=sys.executable))
        os.chmod(fake, 0o755)
        return dict(self.env, PATH=bindir)

    def test_arguments_reach_the_core_unchanged(self):
        odd = ["search", 'quote " and \' ', "back\\", "& | % ; $HOME *",
               "--", "", "two  spaces", "--version"]
        proc = self.run_cs(*odd, env=self.fake_python())
        self.assertEqual(proc.returncode, 7)
        seen = json.loads(proc.out)
        self.assertEqual(seen["argv"][0], "-I")
        self.assertEqual(seen["argv"][2:], odd)
        script = seen["argv"][1]
        # In a private directory of its own under the temporary directory.
        self.assertEqual(seen["dir"], self.tmp)
        self.assertEqual(seen["dir_mode"], 0o700)
        self.assertRegex(os.path.basename(script),
                         r"^vantor-crateseek-core-[A-Za-z0-9]{6}\.py$")
        self.assertEqual(seen["mode"], 0o600)
        self.assertEqual(seen["first"], "#!/usr/bin/env python3\n")
        # The script file is gone once the core has ended.
        self.assertEqual(os.listdir(self.tmp), [])

    def test_real_core_sees_odd_arguments(self):
        text = 'a "quoted" & | % \\'
        path = self.put("odd.gz", gzip.compress(text.encode() + b"\n"))
        rc, doc = self.json_run("search", text, path)
        self.assertEqual(rc, 0)
        self.assertEqual(doc["hits"][0]["match"], text)
        self.assertEqual(os.listdir(self.tmp), [])

    def test_version_and_help(self):
        proc = self.run_cs("--version")
        self.assertEqual((proc.returncode, proc.out),
                         (0, "vantor-crateseek-console 1.0.0\n"))
        self.assertEqual(os.listdir(self.tmp), [])
        proc = self.run_cs()
        self.assertEqual(proc.returncode, 2)
        self.assertIn("usage: crateseek", proc.out)
        proc = self.run_cs("-h")
        self.assertEqual(proc.returncode, 0)
        self.assertIn("usage: crateseek", proc.out)

    def test_without_an_interpreter(self):
        empty = os.path.join(self.dir, "empty")
        os.mkdir(empty)
        proc = self.run_cs("formats", env=dict(self.env, PATH=empty))
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn("python3", proc.err)
        self.assertEqual(os.listdir(self.tmp), [])

    def test_unwritable_temporary_directory(self):
        missing = os.path.join(self.dir, "missing")
        proc = self.run_cs("formats", env=dict(self.env, TMPDIR=missing))
        self.assertEqual((proc.returncode, proc.out), (2, ""))
        self.assertEqual(
            proc.err, "crateseek: cannot write the core script: cannot create"
            " a private directory under %s: No such file or directory\n"
            % missing)


if __name__ == "__main__":
    unittest.main()
