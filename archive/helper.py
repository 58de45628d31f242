#!/usr/bin/env python3
"""torvane archive helper: search and rewrite text inside archives.

usage:
  helper.py gui-scan ROOT FIND REPL REPLACE FIND_REGEX REPLACE_REGEX
            CASE_SENSITIVE WHOLE_WORD RECURSIVE HIDDEN DRAVEX
  helper.py gui-apply SPEC_FILE

Each flag is 1 or 0. Formats: zip, tar, tar.gz/tgz, tar.bz2/tbz2,
tar.xz/txz, gz, bz2, xz and morvy (through the morvy program, MORVY_BIN).
With DRAVEX 1 (or TORVANE_DRAVEX=1) archives are unpacked by the dravex
program (DRAVEX_BIN). Answers are tab-separated records on standard output.
"""

import bz2
import copy
import gzip
import hashlib
import io
import lzma
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile
import zlib

MAX_MEMBER = 8 * 1024 * 1024  # larger members are never searched or edited
CHUNK = 1 << 20
MAX_RECORD = 65536  # bytes of an answer line, its line feed included

# Lower-cased name endings, tested in this order; the first hit decides.
FORMATS = [
    (".morvy", "morvy"),
    (".zip", "zip"),
    (".tar.gz", "tar.gz"), (".tgz", "tar.gz"),
    (".tar.bz2", "tar.bz2"), (".tbz2", "tar.bz2"),
    (".tar.xz", "tar.xz"), (".txz", "tar.xz"),
    (".tar", "tar"),
    (".gz", "gz"),
    (".bz2", "bz2"),
    (".xz", "xz"),
]
TAR_MODES = {"tar": "", "tar.gz": "gz", "tar.bz2": "bz2", "tar.xz": "xz"}
SINGLE = {"gz": gzip, "bz2": bz2, "xz": lzma}
SKIP_DIRS = {".git", "__pycache__", "node_modules"}


class Failure(Exception):
    """One archive's problem; its text becomes an ERR record."""


# ---- protocol ---------------------------------------------------------------

def esc(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def unesc(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "\\" and i + 1 < n:
            nxt = text[i + 1]
            out.append({"t": "\t", "n": "\n", "r": "\r"}.get(nxt, nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def record(*fields):
    line = "\t".join(str(f) for f in fields) + "\n"
    return line.encode("utf-8", "surrogateescape")


def emit(*fields, flush=False):
    sys.stdout.buffer.write(record(*fields))
    if flush:
        sys.stdout.buffer.flush()


def archive_records(path, digest, mtime, size, fmt, members):
    """The ARCHIVE, MEMBER and MATCH records of one archive, leaving out
    every record longer than the program reads as one line (a matching line
    too long to list, with it a member or archive left without one)."""
    out = []
    for name, hits in members:
        lines = [r for r in (record("MATCH", number, count, esc(line),
                                    esc(new))
                             for number, count, line, new in hits)
                 if len(r) <= MAX_RECORD]
        head = record("MEMBER", esc(name))
        if lines and len(head) <= MAX_RECORD:
            out.append(head)
            out.extend(lines)
    head = record("ARCHIVE", esc(path), digest, mtime, size, fmt)
    if not out or len(head) > MAX_RECORD:
        return []
    return [head] + out


# ---- small helpers ----------------------------------------------------------

def format_of(path):
    low = os.path.basename(path).lower()
    for ending, word in FORMATS:
        if low.endswith(ending):
            return word
    return None


def single_member_name(path, fmt):
    base = os.path.basename(path)
    name = base[:len(base) - len(fmt) - 1]
    return name or "data"


def read_limited(stream, limit):
    """Reads at most `limit` bytes, in chunks."""
    parts, got = [], 0
    while got < limit:
        chunk = stream.read(min(CHUNK, limit - got))
        if not chunk:
            break
        parts.append(chunk)
        got += len(chunk)
    return b"".join(parts)


def stream_digest(stream):
    """(SHA-256 hex, size) of what is left to read in `stream`."""
    h, size = hashlib.sha256(), 0
    while True:
        chunk = stream.read(CHUNK)
        if not chunk:
            break
        h.update(chunk)
        size += len(chunk)
    return h.hexdigest(), size


def file_digest(path):
    with open(path, "rb") as f:
        return stream_digest(f)


def tool_error(proc):
    text = proc.stderr.decode("utf-8", "replace").strip()
    if not text:
        text = proc.stdout.decode("utf-8", "replace").strip()
    return text


def find_tool(env_name, name):
    value = os.environ.get(env_name)
    cand = value if value else shutil.which(name)
    if cand and os.path.isfile(cand) and os.access(cand, os.X_OK):
        return os.path.abspath(cand)
    return None


def run_tool(argv, cwd=None):
    return subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def regular_files(top):
    """Relative paths of the regular files below `top` (links not followed),
    sorted by name."""
    found = []
    for dirpath, dirnames, filenames in os.walk(top):
        for name in filenames:
            full = os.path.join(dirpath, name)
            if stat.S_ISREG(os.lstat(full).st_mode):
                found.append(os.path.relpath(full, top).replace(os.sep, "/"))
    return sorted(found)


# ---- members ----------------------------------------------------------------

class Member:
    """One archive entry. `has_data` is false for directories, links and
    other non-file entries; `size` is the declared size, or None when only
    reading tells it; `info` is the zip or tar entry as read, or None."""

    def __init__(self, name, has_data, size, info, opener):
        self.name = name
        self.has_data = has_data
        self.size = size
        self.info = info
        self._opener = opener
        self._data = None

    def open(self):
        """A stream of the data; after read_small() gave the data, a copy of
        it (a tar member read as a stream cannot be read twice)."""
        if self._data is not None:
            return io.BytesIO(self._data)
        return self._opener()

    def read_small(self):
        """The data when it is at most MAX_MEMBER bytes, else None."""
        if not self.has_data:
            return None
        if self._data is not None:
            return self._data
        if self.size is not None and self.size > MAX_MEMBER:
            return None
        with self.open() as f:
            data = read_limited(f, MAX_MEMBER + 1)
        if len(data) > MAX_MEMBER:
            return None
        self._data = data
        return data


def check_zip(zf, path):
    """Refuses encrypted entries, entries whose data overlap and bad
    checksums; none of them can be rebuilt safely."""
    infos = zf.infolist()
    for info in infos:
        if info.flag_bits & 0x1:
            raise Failure("encrypted zip member: " + info.filename)
    spans = []
    with open(path, "rb") as raw:
        for info in infos:
            raw.seek(info.header_offset)
            head = raw.read(30)
            if len(head) != 30 or head[:4] != b"PK\x03\x04":
                raise Failure("corrupt zip member: " + info.filename)
            name_len, extra_len = struct.unpack("<HH", head[26:30])
            start = info.header_offset
            end = start + 30 + name_len + extra_len + info.compress_size
            spans.append((start, end, info.filename))
    spans.sort()
    directory = zf.start_dir
    for i, (start, end, name) in enumerate(spans):
        limit = spans[i + 1][0] if i + 1 < len(spans) else directory
        if end > limit:
            raise Failure("overlapping zip members: " + name)
    for info in infos:
        if info.is_dir():
            continue
        try:
            with zf.open(info) as f:
                while f.read(CHUNK):
                    pass
        except (zipfile.BadZipFile, zlib.error, lzma.LZMAError, OSError,
                EOFError, NotImplementedError, ValueError):
            raise Failure("corrupt zip member: " + info.filename)


class Source:
    """The members of one archive, read natively or unpacked by morvy or
    dravex into a private temporary directory; close() releases both.
    members() yields them in archive order, once; a member can be opened
    only while it is the current one (tar archives are read as a stream)."""

    def __init__(self, path, fmt, single_name=None):
        self.path = path
        self.fmt = fmt
        self._members = []
        self._tar = None
        self._closers = []
        try:
            if os.environ.get("TORVANE_DRAVEX") == "1" and fmt != "morvy":
                self._read_dravex()
            elif fmt == "zip":
                self._read_zip()
            elif fmt in TAR_MODES:
                self._read_tar()
            elif fmt in SINGLE:
                self._read_single(single_name or single_member_name(path, fmt))
            elif fmt == "morvy":
                self._read_morvy()
            else:
                raise Failure("not a supported archive: " + path)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        while self._closers:
            self._closers.pop()()

    def members(self):
        if self._tar is None:
            yield from self._members
            return
        tf = self._tar
        try:
            for info in tf:
                has = info.isreg()
                yield Member(info.name, has, info.size if has else 0, info,
                             lambda info=info: tf.extractfile(info))
        except (tarfile.TarError, EOFError, zlib.error, lzma.LZMAError) as e:
            raise Failure("not a valid tar: %s" % e)

    def _read_zip(self):
        try:
            zf = zipfile.ZipFile(self.path)
        except (zipfile.BadZipFile, OSError) as e:
            raise Failure("not a valid zip: %s" % e)
        self._closers.append(zf.close)
        check_zip(zf, self.path)
        for info in zf.infolist():
            has = not info.is_dir()
            self._members.append(Member(
                info.filename, has, info.file_size if has else 0, info,
                lambda info=info: zf.open(info)))

    def _read_tar(self):
        # Stream mode: one pass over the (decompressed) data, members read
        # in order, never a seek back through a compressed stream.
        try:
            self._tar = tarfile.open(self.path, "r|*")
        except (tarfile.TarError, OSError, EOFError, lzma.LZMAError) as e:
            raise Failure("not a valid tar: %s" % e)
        self._closers.append(self._tar.close)

    def _read_single(self, name):
        module, path = SINGLE[self.fmt], self.path
        self._members.append(Member(name, True, None, None,
                                   lambda: module.open(path, "rb")))

    def _unpacked(self, top):
        for rel in regular_files(top):
            full = os.path.join(top, rel)
            self._members.append(Member(
                rel, True, os.lstat(full).st_size, None,
                lambda full=full: open(full, "rb")))

    def _private_dir(self):
        top = tempfile.mkdtemp(prefix="torvane-unpack-")
        self._closers.append(lambda: shutil.rmtree(top, ignore_errors=True))
        return top

    def _read_morvy(self):
        tool = find_tool("MORVY_BIN", "morvy")
        if not tool:
            raise Failure("morvy CLI not found on PATH (set MORVY_BIN)"
                          " - cannot read .morvy")
        out = os.path.join(self._private_dir(), "out")
        os.mkdir(out, 0o700)
        proc = run_tool([tool, "-d", os.path.abspath(self.path), out])
        if proc.returncode != 0:
            raise Failure("morvy -d failed: " + tool_error(proc))
        self._unpacked(out)

    def _read_dravex(self):
        if format_of(self.path) is None:
            raise Failure("not a supported archive: " + self.path)
        tool = find_tool("DRAVEX_BIN", "dravex")
        if not tool:
            raise Failure("dravex not found on PATH (set DRAVEX_BIN)"
                          " - uncheck dravex or install it")
        top = self._private_dir()
        archive = os.path.abspath(self.path)
        err = ""
        for n, argv in enumerate(([tool, "-d", archive], [tool, archive])):
            out = os.path.join(top, "out%d" % n)
            os.mkdir(out, 0o700)
            proc = run_tool(argv + [out])
            if proc.returncode == 0 and os.listdir(out):
                self._unpacked(out)
                return
            err = tool_error(proc) or "no files unpacked"
        raise Failure("dravex failed for " + self.path + ": " + err)


# ---- matching ---------------------------------------------------------------

def compile_find(find, find_regex, case_sensitive, whole_word):
    text = find if find_regex else re.escape(find)
    if whole_word:
        text = r"\b(?:" + text + r")\b"
    return re.compile(text, 0 if case_sensitive else re.IGNORECASE)


def parse_template(template, replace_regex):
    """The template as a list of literal texts and group numbers."""
    if not replace_regex:
        return [template]
    parts, lit, i, n = [], [], 0, len(template)
    while i < n:
        c = template[i]
        if c == "\\" and i + 1 < n:
            nxt = template[i + 1]
            if nxt in "nt\\":
                lit.append({"n": "\n", "t": "\t", "\\": "\\"}[nxt])
                i += 2
                continue
            if "1" <= nxt <= "9":
                parts.append("".join(lit))
                lit = []
                parts.append(int(nxt))
                i += 2
                continue
        lit.append(c)
        i += 1
    parts.append("".join(lit))
    return parts


def expand(parts, m):
    out = []
    for p in parts:
        if isinstance(p, int):
            out.append(m.group(p) or "")  # IndexError: "no such group"
        else:
            out.append(p)
    return "".join(out)


def rewrite_line(rx, line, parts):
    """(new line, match count) over one left-to-right pass; parts None
    keeps every match as it is."""
    out, pos, count = [], 0, 0
    for m in rx.finditer(line):
        out.append(line[pos:m.start()])
        out.append(m.group(0) if parts is None else expand(parts, m))
        pos = m.end()
        count += 1
    out.append(line[pos:])
    return "".join(out), count


def scan_text(rx, text, parts):
    hits = []
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if line.endswith("\r"):
            line = line[:-1]
        new, count = rewrite_line(rx, line, parts)
        if count == 0 or (parts is not None and new == line):
            continue
        hits.append((number, count, line, new))
    return hits


def scan_archive(path, rx, parts, needle):
    st = os.stat(path)
    digest, size = file_digest(path)
    fmt = format_of(path)
    members = []
    with Source(path, fmt) as src:
        for member in src.members():
            data = member.read_small()
            if data is None:
                continue
            try:
                text = data.decode("utf-8")
            except UnicodeDecodeError:
                continue
            if "\0" in text or (needle is not None and needle not in text):
                continue
            hits = scan_text(rx, text, parts)
            if hits:
                members.append((member.name, hits))
    return digest, st.st_mtime_ns, size, fmt, members


def find_archives(root, recursive, hidden):
    if os.path.isfile(root):
        return [root] if format_of(root) else []
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        keep = []
        if recursive:
            for d in sorted(dirnames):
                if d in SKIP_DIRS or (not hidden and d.startswith(".")):
                    continue
                keep.append(d)
        dirnames[:] = keep
        for name in sorted(filenames):
            full = os.path.join(dirpath, name)
            # Regular files only (links followed): a pipe or device with an
            # archive's name would block or never end.
            if format_of(name) and (hidden or not name.startswith(".")) \
                    and os.path.isfile(full):
                found.append(full)
    return sorted(found)


def gui_scan(args):
    root, find, template = args[0], args[1], args[2]
    flags = [a == "1" for a in args[3:11]]
    replace, find_regex, replace_regex, case_sensitive = flags[0:4]
    whole_word, recursive, hidden, dravex = flags[4:8]
    if dravex:
        os.environ["TORVANE_DRAVEX"] = "1"
    try:
        rx = compile_find(find, find_regex, case_sensitive, whole_word)
    except (re.error, OverflowError, RecursionError) as e:
        emit("ERR", esc("bad regex: %s" % e))
        return 0
    parts = parse_template(template, replace_regex) if replace else None
    # A literal, case-sensitive Find text must occur in a member for any of
    # its lines to match; members without it are passed over quickly.
    needle = find if not find_regex and case_sensitive else None
    archives = find_archives(root, recursive, hidden)
    errors, results = [], []
    for i, path in enumerate(archives, 1):
        emit("PROGRESS", i, len(archives), flush=True)
        try:
            digest, mtime, size, fmt, members = scan_archive(path, rx, parts, needle)
        except Exception as e:  # one archive's failure never stops the scan
            errors.append(path + ": " + message_of(e))
            continue
        if members:
            results.append((path, digest, mtime, size, fmt, members))
    for e in errors:
        emit("ERR", esc(e))
    for result in results:
        for r in archive_records(*result):
            sys.stdout.buffer.write(r)
    emit("END", len(archives))
    return 0


def message_of(e):
    if isinstance(e, (Failure, IndexError, re.error)):
        return str(e)
    if isinstance(e, OSError) and e.strerror:
        return e.strerror
    return "%s: %s" % (type(e).__name__, e)


# ---- accept -----------------------------------------------------------------

def parse_accept_list(path):
    """[(archive path, hash, time, {member: (selected, {line: (new,
    count)})})] and the selected-only flag."""
    with open(path, "rb") as f:
        raw = f.read().decode("utf-8", "surrogateescape")
    selected_only = True
    archives, by_path, current, member = [], {}, None, None
    for line in raw.split("\n"):
        fields = line.rstrip("\r").split("\t")
        tag = fields[0]
        if tag == "SELECTED_ONLY" and len(fields) >= 2:
            selected_only = fields[1] == "1"
        elif tag == "ARCHIVE" and len(fields) >= 4:
            apath = unesc(fields[1])
            if apath not in by_path:
                by_path[apath] = [apath, "", "", {}]
                archives.append(by_path[apath])
            current = by_path[apath]
            current[1], current[2] = fields[2], fields[3]
            member = None
        elif tag == "MEMBER" and len(fields) >= 3 and current is not None:
            name = unesc(fields[1])
            old = current[3].get(name)
            member = (fields[2] == "1", old[1] if old else {})
            current[3][name] = member
        elif tag == "LINE" and len(fields) >= 4 and member is not None:
            try:
                number, count = int(fields[1]), int(fields[2])
            except ValueError:
                continue
            member[1][number] = (unesc(fields[3]), count)
    return archives, selected_only


def edit_data(data, lines):
    """(new data, count) with the listed lines replaced; (None, 0) when the
    data cannot be edited as text."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return None, 0
    pieces = text.split("\n")
    count = 0
    for number, (new, n) in lines.items():
        if 1 <= number <= len(pieces):
            old = pieces[number - 1]
            piece = new + ("\r" if old.endswith("\r") else "")
            if piece != old:
                pieces[number - 1] = piece
                count += n
    if count == 0:
        return None, 0
    return "\n".join(pieces).encode("utf-8", "surrogateescape"), count


def member_edit(member, listed, selected_only):
    """(new data, count) for a member the accept changes, else (None, 0)."""
    entry = listed.get(member.name)
    if entry is None or not member.has_data:
        return None, 0
    selected, lines = entry
    if selected_only and not selected:
        return None, 0
    data = member.read_small()
    if data is None:
        return None, 0
    return edit_data(data, lines)


class Hashing:
    """A read stream that hashes what passes through it."""

    def __init__(self, stream):
        self.stream = stream
        self.sha = hashlib.sha256()

    def read(self, n=-1):
        data = self.stream.read(n)
        self.sha.update(data)
        return data


def copy_stream(src, dst):
    while True:
        chunk = src.read(CHUNK)
        if not chunk:
            break
        dst.write(chunk)


def write_member(w, m, new, expected):
    """Writes `new` (or, when it is None, the member's own data) to the
    stream `w` and notes the digest of what was written in `expected`."""
    if new is not None:
        w.write(new)
        expected[m.name] = hashlib.sha256(new).hexdigest()
        return
    with m.open() as f:
        h = Hashing(f)
        copy_stream(h, w)
    expected[m.name] = h.sha.hexdigest()


def write_archive(fmt, src, listed, selected_only, out_path):
    """Writes the rebuilt archive to `out_path` (an empty file of ours) and
    returns the expected {name: sha256} of every member with data."""
    expected = {}
    if fmt == "morvy":
        return write_morvy(src, listed, selected_only, out_path)
    with open(out_path, "r+b") as out:
        if fmt == "zip":
            write_zip(src, listed, selected_only, out, expected)
        elif fmt in TAR_MODES:
            write_tar(fmt, src, listed, selected_only, out, expected)
        else:
            write_single(fmt, src, listed, selected_only, out, expected)
        out.flush()
        os.fsync(out.fileno())
    return expected


def write_zip(src, listed, selected_only, out, expected):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as zf:
        for m in src.members():
            if m.info is not None:
                zi = zipfile.ZipInfo(m.name, m.info.date_time)
                zi.external_attr = m.info.external_attr
                zi.create_system = m.info.create_system
            else:
                zi = zipfile.ZipInfo(m.name, (1980, 1, 1, 0, 0, 0))
                zi.external_attr = 0o644 << 16
            zi.compress_type = zipfile.ZIP_DEFLATED
            if not m.has_data:
                zf.writestr(zi, b"")
                continue
            new, _ = member_edit(m, listed, selected_only)
            # The size up front lets zipfile decide on zip64.
            zi.file_size = len(new) if new is not None else m.size or 0
            with zf.open(zi, "w") as w:
                write_member(w, m, new, expected)


def write_tar(fmt, src, listed, selected_only, out, expected):
    mode = "w:" + TAR_MODES[fmt] if TAR_MODES[fmt] else "w"
    with tarfile.open(fileobj=out, mode=mode,
                      format=tarfile.PAX_FORMAT) as tf:
        for m in src.members():
            info = m.info
            if info is None:
                info = tarfile.TarInfo(m.name)
                info.mode = 0o644
                info.mtime = 0
                info.size = m.size or 0
            if not m.has_data:
                # Carried over as it was read, but with no data: a size
                # left in the header would swallow the entries after it.
                if info.size:
                    info = copy.copy(info)
                    info.size = 0
                tf.addfile(info)
                continue
            if info.sparse is not None:
                info = unsparse(info)
            new, _ = member_edit(m, listed, selected_only)
            if new is not None:
                changed = copy.copy(info)
                changed.size = len(new)
                tf.addfile(changed, io.BytesIO(new))
                expected[m.name] = hashlib.sha256(new).hexdigest()
                continue
            with m.open() as f:
                h = Hashing(f)
                tf.addfile(info, h)
            expected[m.name] = h.sha.hexdigest()


def unsparse(info):
    """A sparse tar entry as a regular one: its data is written out whole,
    so neither its type nor its pax headers may promise a sparse map."""
    info = copy.copy(info)
    info.type = tarfile.REGTYPE
    info.sparse = None
    info.pax_headers = {k: v for k, v in info.pax_headers.items()
                        if not k.startswith("GNU.sparse.")}
    return info


def write_single(fmt, src, listed, selected_only, out, expected):
    m = next(src.members())
    new, _ = member_edit(m, listed, selected_only)
    if fmt == "gz":
        # The name in the gzip header is the archive's own, without ".gz".
        w = gzip.GzipFile(filename=os.path.basename(src.path), mode="wb",
                          fileobj=out)
    else:
        w = SINGLE[fmt].open(out, "wb")
    with w:
        write_member(w, m, new, expected)


def safe_member_name(name):
    parts = name.split("/")
    return name and not name.startswith("/") and ".." not in parts


def write_morvy(src, listed, selected_only, out_path):
    tool = find_tool("MORVY_BIN", "morvy")
    if not tool:
        raise Failure("morvy CLI not found on PATH (set MORVY_BIN)")
    expected = {}
    work = tempfile.mkdtemp(prefix="torvane-stage-")
    stage = os.path.join(work, "stage")
    built = os.path.join(work, "built.morvy")
    os.mkdir(stage, 0o700)
    try:
        for m in src.members():
            if not safe_member_name(m.name):
                raise Failure("unsafe member name: " + m.name)
            target = os.path.join(stage, m.name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if not m.has_data:
                continue
            new, _ = member_edit(m, listed, selected_only)
            with open(target, "xb") as w:
                write_member(w, m, new, expected)
        top = sorted(os.listdir(stage))
        proc = run_tool([tool, "-c", built] + top, cwd=stage)
        if proc.returncode != 0:
            raise Failure("morvy -c failed: " + tool_error(proc))
        proc = run_tool([tool, "-t", built])
        if proc.returncode != 0:
            raise Failure("morvy -t verify failed: " + tool_error(proc))
        # morvy wrote into our private directory; the bytes then go into
        # the temporary file next to the archive.
        with open(built, "rb") as f, open(out_path, "r+b") as out:
            copy_stream(f, out)
            out.truncate()
            out.flush()
            os.fsync(out.fileno())
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return expected


def member_digests(path, fmt, single_name):
    """{name: sha256} of every member with data, as native reading sees the
    file at `path`."""
    saved = os.environ.pop("TORVANE_DRAVEX", None)
    try:
        got = {}
        with Source(path, fmt, single_name) as src:
            for m in src.members():
                if not m.has_data:
                    continue
                with m.open() as f:
                    got[m.name], _ = stream_digest(f)
        return got
    finally:
        if saved is not None:
            os.environ["TORVANE_DRAVEX"] = saved


def make_backup_dir():
    base = ".torvane-backup-" + time.strftime("%Y%m%d-%H%M%S")
    name, n = base, 1
    while True:
        try:
            os.makedirs(name)
            return name
        except FileExistsError:
            n += 1
            name = "%s-%d" % (base, n)


def backup_copy(path, dest):
    """Copies `path` to the new file `dest` with its timestamps; returns
    the SHA-256 hex of the bytes copied."""
    with open(path, "rb") as f, open(dest, "xb") as w:
        h = Hashing(f)
        copy_stream(h, w)
        w.flush()
        os.fsync(w.fileno())
    shutil.copystat(path, dest)
    return h.sha.hexdigest()


def plan_job(path, members, selected_only):
    """The count of replacements the accept makes in the archive at
    `path`; raises Failure for an archive that cannot be read."""
    fmt = format_of(path)
    count = 0
    with Source(path, fmt) as src:
        for m in src.members():
            _, n = member_edit(m, members, selected_only)
            count += n
    return fmt, count


def rebuild(path, fmt, members, selected_only):
    """Rebuilds the archive next to it, verifies it and renames it into
    place; raises Failure (the archive then stays as it was)."""
    target = os.path.realpath(path)
    fd, tmp = tempfile.mkstemp(prefix=".torvane-", suffix=".vtf-tmp",
                               dir=os.path.dirname(target))
    try:
        os.fchmod(fd, stat.S_IMODE(os.stat(target).st_mode))
        os.close(fd)
        fd = -1
        with Source(path, fmt) as src:
            expected = write_archive(fmt, src, members, selected_only, tmp)
        # The single member of a gz, bz2 or xz file keeps the name it has in
        # the archive being replaced (not the temporary file's name).
        single = next(iter(expected), None) if fmt in SINGLE else None
        try:
            got = member_digests(tmp, fmt, single)
        except Failure as e:
            raise Failure("verify failed: %s" % e)
        if got != expected:
            raise Failure("verify failed: rebuilt members differ from "
                          "expected")
        os.replace(tmp, target)
        tmp = None
        dfd = os.open(os.path.dirname(target), os.O_RDONLY)
        try:
            os.fsync(dfd)
        finally:
            os.close(dfd)
    finally:
        if fd != -1:
            os.close(fd)
        if tmp is not None and os.path.lexists(tmp):
            os.unlink(tmp)


def gui_apply(list_path):
    try:
        archives, selected_only = parse_accept_list(list_path)
    except OSError as e:
        emit("REPORT", 0, 0, "")
        emit("ERR", esc("cannot read %s: %s" % (list_path, message_of(e))))
        return 0
    conflicts, errors, verified, jobs = [], [], [], []
    for path, digest, mtime, members in archives:
        if any(c in path for c in "\t\n\r"):
            errors.append(path + ": a path holding a tab or line break "
                          "cannot be backed up")
            continue
        try:
            st = os.stat(path)
            now, _ = file_digest(path)
        except OSError:
            conflicts.append(path)
            continue
        if now != digest or str(st.st_mtime_ns) != mtime:
            conflicts.append(path)
            continue
        try:
            fmt, count = plan_job(path, members, selected_only)
        except Exception as e:
            errors.append(path + ": " + message_of(e))
            continue
        if count > 0:
            jobs.append((path, digest, mtime, members, fmt, count))

    rebuilt = replacements = 0
    backup = ""
    if not jobs:
        errors.append("all selected archives conflicted" if conflicts
                      else "nothing selected to accept")
    else:
        try:
            backup = make_backup_dir()
        except OSError as e:
            errors.append("cannot create a backup directory: " +
                          message_of(e))
            jobs = []
        ready, lines = [], []
        for k, job in enumerate(jobs):
            path, digest, mtime = job[0], job[1], job[2]
            name = "%d-%s" % (k, os.path.basename(path))
            copy_path = os.path.join(backup, name)
            try:
                copied = backup_copy(path, copy_path)
            except OSError as e:
                errors.append(path + ": backup copy failed: " +
                              message_of(e))
                continue
            if copied != digest:
                # Changed after it was checked: a conflict after all.
                os.unlink(copy_path)
                conflicts.append(path)
                continue
            lines.append("%s\t%s\t%s\t%s\n" % (name, path, digest, mtime))
            ready.append(job)
        if ready:
            try:
                with open(os.path.join(backup, "manifest.tsv"), "xb") as f:
                    f.write("".join(lines).encode("utf-8",
                                                  "surrogateescape"))
                    f.flush()
                    os.fsync(f.fileno())
            except OSError as e:
                for job in ready:
                    errors.append(job[0] + ": manifest not written: " +
                                  message_of(e))
                ready = []
        if not ready and backup:
            try:
                os.rmdir(backup)
            except OSError:
                pass
            backup = ""
        for path, digest, mtime, members, fmt, count in ready:
            try:
                rebuild(path, fmt, members, selected_only)
            except Exception as e:
                errors.append(path + ": " + message_of(e))
                continue
            verified.append(path)
            rebuilt += 1
            replacements += count
    emit("REPORT", rebuilt, replacements, esc(backup))
    for c in conflicts:
        emit("CONFLICT", esc(c))
    for v in verified:
        emit("VERIFIED", esc(v))
    for e in errors:
        emit("ERR", esc(e))
    return 0


def main(argv):
    if len(argv) >= 12 and argv[0] == "gui-scan":
        return gui_scan(argv[1:12])
    if len(argv) >= 2 and argv[0] == "gui-apply":
        return gui_apply(argv[1])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
