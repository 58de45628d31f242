#!/usr/bin/env python3
"""torvane archive helper: search and rewrite text inside archives.

usage:
  helper.py gui-scan ROOT FIND REPL REPLACE FIND_REGEX REPLACE_REGEX
            CASE_SENSITIVE WHOLE_WORD RECURSIVE HIDDEN DRAVEX
  helper.py gui-apply ACCEPT_LIST [--progress]

Each flag is 1 or 0. With --progress, gui-apply says before each archive it
rebuilds which one it is: PROGRESS, its 1-based number, the number of
archives to rebuild. Formats: zip, tar, tar.gz/tgz, tar.bz2/tbz2,
tar.xz/txz, gz, bz2, xz and morvy (through the morvy program, MORVY_BIN).
With DRAVEX 1 (or TORVANE_DRAVEX=1) archives are unpacked by the dravex
program (DRAVEX_BIN). Answers are tab-separated records on standard output.
"""

import bz2
import collections
import contextlib
import copy
import errno
import gzip
import hashlib
import io
import lzma
import mmap
import os
import pickle
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile
import zlib

try:
    import fcntl
except ImportError:  # Windows
    fcntl = None

# The build puts python/archive_tools.py here.
from archive_tools import Apart, find_morvy, find_tool, zip_name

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
BACKUP_PREFIX = ".torvane-backup-"
# Zip compression methods Python reads and writes; others are named in the
# refusal when the table knows them.
ZIP_METHODS = (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED, zipfile.ZIP_BZIP2,
               zipfile.ZIP_LZMA)
ZIP_METHOD_NAMES = {1: "shrink", 6: "implode", 9: "deflate64",
                    10: "pkware implode", 93: "zstd", 95: "xz", 98: "ppmd"}
DESCRIPTOR_FLAG = 0x8
# gzip level 6, as gzip and tar -z use by default (bzip2 9 and xz preset 6
# are their modules' defaults too).
GZIP_LEVEL = 6


DRAVEX_MISSING = ("dravex not found on PATH (set DRAVEX_BIN) - uncheck "
                  "dravex or install it")


class HelperError(Exception):
    """Every error this script raises on purpose. Its text is the message;
    main() prints one that reaches it on standard error and ends with
    status 2."""


class Failure(HelperError):
    """One archive's problem; its text becomes an ERR record."""


class Stop(BaseException):
    """A stop asked for by SIGTERM or SIGINT: no error, so that it passes
    every handler of errors on its way to main()."""


class Stopping:
    """Turns SIGTERM and SIGINT into Stop: raised at once, or, inside
    held(), once the held work is done, so that a rewrite is never left
    half done."""

    def __init__(self):
        self.signal = 0  # the signal that asked, 0 while none has
        self._depth = 0

    def install(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            signal.signal(sig, self._asked)

    def _asked(self, signum, frame):
        self.signal = signum
        if not self._depth:
            raise Stop()

    @contextlib.contextmanager
    def held(self):
        self._depth += 1
        try:
            yield
        finally:
            self._depth -= 1
        if self.signal and not self._depth:
            raise Stop()


STOPPING = Stopping()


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
    reading tells it; `info` is the zip or tar entry as read, or None; `end`
    is, for a tar entry, the stream offset of the header after it."""

    def __init__(self, name, has_data, size, info, opener, end=None):
        self.name = name
        self.has_data = has_data
        self.size = size
        self.info = info
        self.end = end
        self._opener = opener

    def open(self):
        """A stream of the data (for a tar entry, only while it is the
        current one, and once)."""
        return self._opener()

    def read_small(self):
        """The data when it is at most MAX_MEMBER bytes, else None. Nothing
        is kept: a caller that drops the data frees it."""
        if not self.has_data:
            return None
        if self.size is not None and self.size > MAX_MEMBER:
            return None
        with self.open() as f:
            data = read_limited(f, MAX_MEMBER + 1)
        return data if len(data) <= MAX_MEMBER else None


def zip_method_refusal(info):
    word = ZIP_METHOD_NAMES.get(info.compress_type,
                                "method %d" % info.compress_type)
    return "unsupported compression method (%s): %s" % (word, info.filename)


def check_zip(zf, path):
    """Refuses encrypted entries, methods Python cannot decode, entries
    whose data overlap and bad checksums; none of them can be rebuilt
    safely."""
    infos = zf.infolist()
    for info in infos:
        if info.flag_bits & 0x1:
            raise Failure("encrypted zip member: " + info.filename)
        if info.compress_type not in ZIP_METHODS:
            raise Failure(zip_method_refusal(info))
    spans = []
    with open(path, "rb") as raw:
        for info in infos:
            if info.header_offset < 0:  # its directory's offsets are wrong
                raise Failure("corrupt zip member: " + info.filename)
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


class TarTap:
    """The decompressed stream of a tar archive as tarfile reads it: in
    order only, forward seeks served by reading. While taping it keeps what
    passed through since the last take(), so that a writer can carry an
    entry's header blocks over exactly as they were read."""

    def __init__(self, stream, taping):
        self._stream = stream
        self._taping = taping
        self._tape = []
        self._pos = 0

    def read(self, n=-1):
        data = self._stream.read(n if n is not None and n >= 0 else -1)
        self._pos += len(data)
        if self._taping:
            self._tape.append(data)
        return data

    def tell(self):
        return self._pos

    def seek(self, pos, whence=0):
        if whence == 1:
            pos += self._pos
        elif whence != 0 or pos < self._pos:
            raise io.UnsupportedOperation("a tar stream is read in order")
        while self._pos < pos and self.read(min(CHUNK, pos - self._pos)):
            pass
        return self._pos

    def take(self):
        """What was taped since the last take()."""
        data = b"".join(self._tape)
        self._tape = []
        return data

    def pass_on(self, out, n=None):
        """Moves on by `n` bytes (to the end when None), untaped, writing
        them to `out` unless it is None."""
        while n is None or n > 0:
            chunk = self._stream.read(CHUNK if n is None else min(CHUNK, n))
            if not chunk:
                if n:
                    raise Failure("not a valid tar: unexpected end of data")
                return
            self._pos += len(chunk)
            if n is not None:
                n -= len(chunk)
            if out is not None:
                out.write(chunk)

    def close(self):
        self._stream.close()


def open_decompressed(path):
    """The archive's bytes, decompressed by what its first bytes say."""
    with open(path, "rb") as f:
        head = f.read(6)
    if head[:3] == b"\x1f\x8b\x08":
        return gzip.open(path, "rb")
    if head[:3] == b"BZh":
        return bz2.open(path, "rb")
    if head[:6] == b"\xfd7zXZ\x00" or head[:3] == b"]\x00\x00":
        return lzma.open(path, "rb")
    return open(path, "rb")


def dravex_reads(fmt):
    """Whether Source hands an archive of format `fmt` to dravex."""
    return os.environ.get("TORVANE_DRAVEX") == "1" and fmt != "morvy"


@contextlib.contextmanager
def native_reading():
    """Within it, Source reads every format natively, whatever
    TORVANE_DRAVEX says."""
    saved = os.environ.pop("TORVANE_DRAVEX", None)
    try:
        yield
    finally:
        if saved is not None:
            os.environ["TORVANE_DRAVEX"] = saved


class Source:
    """The members of one archive, read natively or unpacked by morvy or
    dravex into a private temporary directory; close() releases both.
    members() yields them in archive order, once; a member can be opened
    only while it is the current one (tar archives are read as a stream).
    The zip or tar reader is open as `zip` or `tar`; with `raw`, a tar
    archive's stream is taped for a writer (`tap`)."""

    def __init__(self, path, fmt, single_name=None, raw=False):
        self.path = path
        self.fmt = fmt
        self.zip = None
        self.tap = None
        self._members = []
        self.tar = None
        self._closers = []
        try:
            if dravex_reads(fmt):
                self._read_dravex()
            elif fmt == "zip":
                self._read_zip()
            elif fmt in TAR_MODES:
                self._read_tar(raw)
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
        if self.tar is None:
            yield from self._members
            return
        tf = self.tar
        try:
            for info in tf:
                has = info.isreg()
                # tf.offset is already the next header's: tarfile reads an
                # entry's headers before it hands the entry out.
                yield Member(info.name, has, info.size if has else 0, info,
                             lambda info=info: tf.extractfile(info),
                             tf.offset)
        except (tarfile.TarError, EOFError, OSError, zlib.error,
                lzma.LZMAError) as e:
            raise Failure("not a valid tar: %s" % e)

    def _read_zip(self):
        try:
            zf = zipfile.ZipFile(self.path)
        except (zipfile.BadZipFile, OSError) as e:
            raise Failure("not a valid zip: %s" % e)
        self._closers.append(zf.close)
        self.zip = zf
        for info in zf.infolist():
            info.filename = zip_name(info)
        check_zip(zf, self.path)
        for info in zf.infolist():
            has = not info.is_dir()
            self._members.append(Member(
                info.filename, has, info.file_size if has else 0, info,
                lambda info=info: zf.open(info)))

    def _read_tar(self, raw):
        try:
            self.tap = TarTap(open_decompressed(self.path), raw)
            self._closers.append(self.tap.close)
            self.tar = tarfile.open(fileobj=self.tap, mode="r:")
        except (tarfile.TarError, OSError, EOFError, zlib.error,
                lzma.LZMAError) as e:
            raise Failure("not a valid tar: %s" % e)
        self._closers.append(self.tar.close)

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
        tool = find_morvy()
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
        tool = find_tool("dravex", "DRAVEX_BIN")
        if not tool:
            raise Failure(DRAVEX_MISSING)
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


# ---- matching with a bound on each line ------------------------------------
#
# A regular expression of this dialect cannot be stopped once it runs, and a
# pattern such as (a+)+$ takes for ever on some lines. Where processes can be
# forked, each archive is scanned in a child process in which every line has
# LINE_SECONDS (and one more for each LINE_RATE bytes of it) before a timer
# ends the child; where they cannot, in the spawned process of an Apart,
# which the parent ends when a line runs over. The archive is then scanned
# again in a new child that passes over that line with a warning, as the
# engine does for a line its matcher gives up on.

LINE_SECONDS = 0.5
LINE_RATE = 16 << 20
# After this many such lines in one member, its later lines are passed over
# too.
SLOW_LINES = 3


class Pace:
    """The lines one scan passes over, and (in a child) the timer on each
    line and the place of the line being matched, written where the parent
    reads it once a timer has ended the child; in an Apart's process, told
    to its `watch` instead."""

    def __init__(self, place=None, slow=None, watch=None):
        self.place = place  # shared memory: (member ordinal, line number)
        self.watch = watch
        self.slow = slow or {}  # member ordinal -> line numbers passed over
        self.warnings = []
        self.ordinal = -1

    def member(self, ordinal):
        self.ordinal = ordinal

    def line(self, number, length, where):
        """False, with a warning, for a line to pass over; else arms the
        line's timer."""
        slow = self.slow.get(self.ordinal, ())
        if number in slow or (len(slow) >= SLOW_LINES and number > max(slow)):
            if number in slow:
                later = "; its later lines too" \
                    if len(slow) >= SLOW_LINES and number == max(slow) else ""
                self.warnings.append(
                    "%s:%d: pattern too complex for this line, skipped%s"
                    % (where, number, later))
            return False
        seconds = LINE_SECONDS + length / LINE_RATE
        if self.place is not None:
            struct.pack_into("<qq", self.place, 0, self.ordinal, number)
            self._timer(seconds)
        elif self.watch is not None:
            self.watch.arm((self.ordinal, number), seconds)
        return True

    def done(self):
        self._timer(0)
        if self.watch is not None:
            self.watch.done()

    def _timer(self, seconds):
        if self.place is not None:
            signal.setitimer(signal.ITIMER_REAL, seconds)


def scan_text(rx, text, parts, pace, where):
    hits = []
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if line.endswith("\r"):
            line = line[:-1]
        if not pace.line(number, len(line), where):
            continue
        try:
            new, count = rewrite_line(rx, line, parts)
        finally:
            pace.done()
        if count == 0 or (parts is not None and new == line):
            continue
        hits.append((number, count, line, new))
    return hits


def scan_archive(path, rx, parts, needle, pace):
    st = os.stat(path)
    digest, size = file_digest(path)
    fmt = format_of(path)
    members = []
    with Source(path, fmt) as src:
        for ordinal, member in enumerate(src.members()):
            pace.member(ordinal)
            data = member.read_small()
            if data is None:
                continue
            try:
                text = data.decode("utf-8")
            except UnicodeDecodeError:
                continue
            if "\0" in text or (needle is not None and needle not in text):
                continue
            hits = scan_text(rx, text, parts, pace, path + "!" + member.name)
            if hits:
                members.append((member.name, hits))
    return digest, st.st_mtime_ns, size, fmt, members, pace.warnings


def scan_bounded(path, rx, parts, needle, apart):
    """scan_archive of the archive with each line's matching bounded (see
    above): in forked children, or where processes cannot be forked, in the
    process of the Apart `apart`."""
    if apart is not None:
        return scan_apart(apart, path, rx, parts, needle)
    place = mmap.mmap(-1, 16)
    slow = {}
    while True:
        answer = in_child(lambda: scan_archive(path, rx, parts, needle,
                                               Pace(place, slow)))
        if answer is not None:
            return answer
        ordinal, number = struct.unpack_from("<qq", place, 0)
        slow.setdefault(ordinal, set()).add(number)


def _scan_in_apart(watch, path, rx, parts, needle, slow):
    """scan_archive in the process of an Apart: (True, its value), or
    (False, the message of its failure)."""
    try:
        return True, scan_archive(path, rx, parts, needle,
                                  Pace(slow=slow, watch=watch))
    except Exception as e:
        return False, message_of(e)


def scan_apart(apart, path, rx, parts, needle):
    """scan_bounded where processes cannot be forked."""
    slow = {}
    while True:
        done, value = apart.call(_scan_in_apart, path, rx, parts, needle,
                                 slow)
        if not done:
            ordinal, number, _ = value
            slow.setdefault(ordinal, set()).add(number)
            continue
        ok, answer = value
        if not ok:
            raise Failure(answer)
        return answer


def in_child(work):
    """work() run in a forked child; its value, or None when the child was
    ended by its line timer. A failure in the child is raised here as a
    Failure with its message."""
    sys.stdout.flush()
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        signal.signal(signal.SIGALRM, signal.SIG_DFL)
        try:
            answer = (True, work())
        except BaseException as e:
            answer = (False, message_of(e))
        signal.setitimer(signal.ITIMER_REAL, 0)
        with os.fdopen(w, "wb") as f:
            pickle.dump(answer, f)
        os._exit(0)
    os.close(w)
    reaped = False
    try:
        with os.fdopen(r, "rb") as f:
            data = f.read()
        _, status = os.waitpid(pid, 0)
        reaped = True
    except Stop:
        # The child, and what it started, stop too before this goes on.
        if not reaped:
            os.kill(pid, signal.SIGTERM)
            os.waitpid(pid, 0)
        raise
    if os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGALRM:
        return None
    if not data:
        raise Failure("the scan ended without an answer (status %d)" % status)
    ok, value = pickle.loads(data)
    if not ok:
        raise Failure(value)
    return value


def find_archives(root, recursive, hidden):
    if os.path.isfile(root):
        return [root] if format_of(root) else []
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        keep = []
        if recursive:
            for d in sorted(dirnames):
                # Backup directories hold the only copies of the old text.
                if d in SKIP_DIRS or d.startswith(BACKUP_PREFIX) or \
                        (not hidden and d.startswith(".")):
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
    if os.environ.get("TORVANE_DRAVEX") == "1" and \
            not find_tool("dravex", "DRAVEX_BIN"):
        # Nothing but .morvy archives could be read: the scan cannot start.
        emit("ERR", esc(DRAVEX_MISSING))
        return 0
    parts = parse_template(template, replace_regex) if replace else None
    # A literal, case-sensitive Find text must occur in a member for any of
    # its lines to match; members without it are passed over quickly.
    needle = find if not find_regex and case_sensitive else None
    archives = find_archives(root, recursive, hidden)
    errors, results = [], []
    apart = None if hasattr(os, "fork") else Apart()
    try:
        for i, path in enumerate(archives, 1):
            emit("PROGRESS", i, len(archives), flush=True)
            try:
                digest, mtime, size, fmt, members, warnings = \
                    scan_bounded(path, rx, parts, needle, apart)
            except Exception as e:  # one archive's failure never stops it
                errors.append(path + ": " + message_of(e))
                continue
            errors.extend(warnings)
            if members:
                results.append((path, digest, mtime, size, fmt, members))
    finally:
        if apart is not None:
            apart.stop()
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


# ---- accept list ------------------------------------------------------------

# One archive of the accept list: its path, the hash and time of the scan,
# and {member name: ListedMember}.
ListedArchive = collections.namedtuple("ListedArchive",
                                       "path digest mtime members")
# One member of the accept list: its selected flag and {line number:
# (new text, match count)}.
ListedMember = collections.namedtuple("ListedMember", "selected lines")
# An archive the accept rewrites: its ListedArchive, its format word, the
# replacements planned in it and {member name: sha256} of its members as
# read natively when it was checked (None when dravex read them).
Job = collections.namedtuple("Job", "archive fmt count digests")


def parse_accept_list(path):
    """[ListedArchive] in the order of the list, the selected-only flag,
    the root the archives were found under (None when the list names
    none) and the directory to make the backup in ("" for the working
    directory). A later ARCHIVE record of one path updates its hash and time; a
    later LINE record of one line number replaces the earlier one."""
    with open(path, "rb") as f:
        raw = f.read().decode("utf-8", "surrogateescape")
    selected_only = True
    root = None
    backup_parent = ""
    order, heads, members = [], {}, {}
    current = member = None
    for line in raw.split("\n"):
        fields = line.rstrip("\r").split("\t")
        tag = fields[0]
        if tag == "SELECTED_ONLY" and len(fields) >= 2:
            selected_only = fields[1] == "1"
        elif tag == "ROOT" and len(fields) >= 2:
            root = unesc(fields[1])
        elif tag == "BACKUP_PARENT" and len(fields) >= 2:
            backup_parent = unesc(fields[1])
        elif tag == "ARCHIVE" and len(fields) >= 4:
            current = unesc(fields[1])
            if current not in heads:
                order.append(current)
                members[current] = {}
            heads[current] = (fields[2], fields[3])
            member = None
        elif tag == "MEMBER" and len(fields) >= 3 and current is not None:
            name = unesc(fields[1])
            old = members[current].get(name)
            member = ListedMember(fields[2] == "1", old.lines if old else {})
            members[current][name] = member
        elif tag == "LINE" and len(fields) >= 4 and member is not None:
            try:
                number, count = int(fields[1]), int(fields[2])
            except ValueError:
                continue
            member.lines[number] = (unesc(fields[3]), count)
    archives = [ListedArchive(p, heads[p][0], heads[p][1], members[p])
                for p in order]
    return archives, selected_only, root, backup_parent


# ---- edits ------------------------------------------------------------------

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


class Editor:
    """The accept's changes to one archive, asked member by member in
    archive order: calling it with a member gives the member's new data, or
    None when the member stays as it is. It refuses a second member of one
    name (the accept list names members, so it could not tell them apart),
    counts the replacements and keeps the digest of every new data in
    `changed`. With `digests`, it also keeps there the digest of every
    member with data as it was read."""

    def __init__(self, listed, selected_only, digests=None):
        self.listed = listed
        self.selected_only = selected_only
        self.count = 0
        self.changed = {}
        self.digests = digests
        self._seen = set()

    def __call__(self, member):
        if not member.has_data:
            return None
        if member.name in self._seen:
            raise Failure("duplicate member name: " + member.name)
        self._seen.add(member.name)
        entry = self.listed.get(member.name)
        data = new = None
        if entry is not None and (entry.selected or not self.selected_only):
            data = member.read_small()
        if data is not None:
            new, count = edit_data(data, entry.lines)
            if new is not None:
                self.count += count
                self.changed[member.name] = hashlib.sha256(new).hexdigest()
        if self.digests is not None:
            if data is not None:
                self.digests[member.name] = hashlib.sha256(data).hexdigest()
            else:
                with member.open() as f:
                    self.digests[member.name], _ = stream_digest(f)
        return new


def copy_stream(src, dst):
    while True:
        chunk = src.read(CHUNK)
        if not chunk:
            break
        dst.write(chunk)


def member_digests(path, fmt, single_name=None):
    """{name: sha256} of every member with data, as native reading sees the
    file at `path`."""
    got = {}
    with native_reading(), Source(path, fmt, single_name) as src:
        for m in src.members():
            if not m.has_data:
                continue
            with m.open() as f:
                got[m.name], _ = stream_digest(f)
    return got


# ---- writing an archive -----------------------------------------------------
#
# Every writer carries what the accept does not change over as it was: zip
# entries and tar headers and data byte for byte, the gzip header as it was.
# Only the changed members are encoded anew.

def write_archive(fmt, path, editor, out_path):
    """Writes the archive at `path`, with the editor's changes, to
    `out_path` (an empty file of ours). Always reads natively."""
    if fmt == "morvy":
        write_morvy(path, editor, out_path)
        return
    with native_reading(), Source(path, fmt, raw=True) as src, \
            open(out_path, "r+b") as out:
        if fmt == "zip":
            write_zip(src, editor, out)
        elif fmt in TAR_MODES:
            with compressed_writer(TAR_MODES[fmt], path, out) as w:
                write_tar(src, editor, w)
        else:
            write_single(src, editor, out)
        out.flush()
        os.fsync(out.fileno())


class Counted:
    """A write stream that counts the bytes written."""

    def __init__(self, out):
        self.out = out
        self.pos = 0

    def write(self, data):
        self.out.write(data)
        self.pos += len(data)


def copy_span(raw, start, end, out):
    raw.seek(start)
    left = end - start
    while left > 0:
        chunk = raw.read(min(CHUNK, left))
        if not chunk:
            raise Failure("not a valid zip: unexpected end of data")
        out.write(chunk)
        left -= len(chunk)


def write_zip(src, editor, out):
    """Prefix data, entries and the end records are carried over byte for
    byte; a changed entry keeps its name bytes, flags, method, extra fields
    and comment with new sizes and checksum. Offsets are written as they
    are in the new file (as `zip -A` leaves them), so data in front of the
    archive stays usable."""
    zf = src.zip
    infos = zf.infolist()
    new = {}
    for m in src.members():
        data = editor(m)
        if data is not None:
            new[m.info.header_offset] = data
    w = Counted(out)
    with open(src.path, "rb") as raw:
        records, end = zip_central_directory(raw, zf)
        order = sorted(range(len(infos)), key=lambda i: infos[i].header_offset)
        starts = [infos[i].header_offset for i in order] + [zf.start_dir]
        copy_span(raw, 0, starts[0], w)
        offsets = [0] * len(infos)
        for k, i in enumerate(order):
            offsets[i] = w.pos
            data = new.get(infos[i].header_offset)
            if data is None:
                copy_span(raw, starts[k], starts[k + 1], w)
                continue
            sums = write_zip_entry(raw, infos[i].header_offset, data, w)
            records[i] = zip_record_with(records[i], sums=sums)
        cd_start = w.pos
        for i, rec in enumerate(records):
            w.write(zip_record_with(rec, offset=offsets[i]))
        write_zip_end(end, cd_start, w.pos - cd_start, len(records), w)


def zip_central_directory(raw, zf):
    """The central directory records as bytes, in order, and the end
    records after them (zip64 record, locator, end record, the rest)."""
    raw.seek(zf.start_dir)
    records = []
    for _ in zf.infolist():
        fixed = raw.read(46)
        if len(fixed) != 46 or fixed[:4] != b"PK\x01\x02":
            raise Failure("not a valid zip: bad central directory")
        n, e, c = struct.unpack_from("<HHH", fixed, 28)
        records.append(fixed + raw.read(n + e + c))
    z64 = locator = None
    sig = raw.read(4)
    if sig == b"PK\x06\x06":
        size = raw.read(8)
        z64 = sig + size + raw.read(struct.unpack("<Q", size)[0])
        locator = raw.read(20)
        sig = raw.read(4)
    if sig != b"PK\x05\x06" or (z64 and locator[:4] != b"PK\x06\x07"):
        raise Failure("cannot rebuild this zip: unexpected data after its "
                      "central directory")
    end = (z64, locator, sig + raw.read(18), raw.read())
    return records, end


def zip_extra_blocks(extra):
    """The extra field as [[header id, data]], and any bytes after its last
    whole block."""
    blocks, i = [], 0
    while i + 4 <= len(extra):
        hid, n = struct.unpack_from("<HH", extra, i)
        blocks.append([hid, extra[i + 4:i + 4 + n]])
        i += 4 + n
    return blocks, extra[i:]


def zip64_fields(fixed, extra, slots):
    """`fixed` (a bytearray) and `extra` with the values of `slots`, [(place
    in fixed, value)] in zip64 order, written in: a value goes to the zip64
    extra field when it was there or does not fit in 32 bits (the fixed
    field then holds 0xFFFFFFFF), else to its fixed field. Every other
    extra field stays as it was."""
    blocks, rest = zip_extra_blocks(extra)
    block = next((b for b in blocks if b[0] == 1), None)
    wide, used = [], 0
    for place, value in slots:
        was_wide = struct.unpack_from("<I", fixed, place)[0] == 0xFFFFFFFF
        used += 8 if was_wide else 0
        if was_wide or value >= 0xFFFFFFFF:
            wide.append(struct.pack("<Q", value))
            value = 0xFFFFFFFF
        struct.pack_into("<I", fixed, place, value)
    if block is not None:
        block[1] = b"".join(wide) + block[1][used:]  # a disk number stays
    elif wide:
        blocks.append([1, b"".join(wide)])
    extra = b"".join(struct.pack("<HH", h, len(d)) + d for h, d in blocks)
    return fixed, extra + rest


def zip64_values(fixed, extra, places):
    """The values of the fixed fields at `places` (zip64 order), those
    held in the zip64 extra field read from it."""
    wide = next((d for h, d in zip_extra_blocks(extra)[0] if h == 1), b"")
    values, used = [], 0
    for place in places:
        value = struct.unpack_from("<I", fixed, place)[0]
        if value == 0xFFFFFFFF and len(wide) >= used + 8:
            value = struct.unpack_from("<Q", wide, used)[0]
            used += 8
        values.append(value)
    return values


def zip_record_with(rec, sums=None, offset=None):
    """A central directory record with new (crc, compressed size, size)
    and/or a new local header offset."""
    fixed = bytearray(rec[:46])
    n, e = struct.unpack_from("<HH", fixed, 28)
    name, extra, comment = rec[46:46 + n], rec[46 + n:46 + n + e], \
        rec[46 + n + e:]
    places = (24, 20, 42)  # size, compressed size, offset
    size, csize, old_offset = zip64_values(fixed, extra, places)
    if sums is not None:
        crc, csize, size = sums
        struct.pack_into("<I", fixed, 16, crc)
    if offset is None:
        offset = old_offset
    fixed, extra = zip64_fields(fixed, extra, zip(places, (size, csize,
                                                           offset)))
    struct.pack_into("<H", fixed, 30, len(extra))
    return bytes(fixed) + name + extra + comment


def zip_compress(method, data):
    if method == zipfile.ZIP_STORED:
        return data
    if method == zipfile.ZIP_DEFLATED:
        c = zlib.compressobj(GZIP_LEVEL, zlib.DEFLATED, -zlib.MAX_WBITS)
    elif method == zipfile.ZIP_BZIP2:
        c = bz2.BZ2Compressor(9)
    else:
        c = zipfile.LZMACompressor()
    return c.compress(data) + c.flush()


def write_zip_entry(raw, header_offset, data, w):
    """Writes a changed entry: its own local header with new sizes and
    checksum (and, when it had one, a data descriptor), then `data`
    compressed with the entry's method. Returns (crc, compressed size,
    size)."""
    raw.seek(header_offset)
    fixed = bytearray(raw.read(30))
    n, e = struct.unpack_from("<HH", fixed, 26)
    name, extra = raw.read(n), raw.read(e)
    flags, method = struct.unpack_from("<HH", fixed, 6)
    packed = zip_compress(method, data)
    crc = zlib.crc32(data)
    later = flags & DESCRIPTOR_FLAG
    # With a data descriptor the local header's sums are zero.
    struct.pack_into("<I", fixed, 14, 0 if later else crc)
    fixed, extra = zip64_fields(fixed, extra, [
        (22, 0 if later else len(data)), (18, 0 if later else len(packed))])
    struct.pack_into("<H", fixed, 28, len(extra))
    w.write(bytes(fixed) + name + extra)
    w.write(packed)
    if later:
        # Sizes of 8 bytes go with a zip64 extra field.
        wide = any(h == 1 for h, _ in zip_extra_blocks(extra)[0])
        w.write(b"PK\x07\x08" + struct.pack("<I", crc) + struct.pack(
            "<QQ" if wide else "<II", len(packed), len(data)))
    return crc, len(packed), len(data)


def write_zip_end(end, cd_start, cd_size, count, w):
    """The end records with the new directory's place and size; a zip64
    record is added when they no longer fit in 32 bits."""
    z64, locator, record, rest = end
    record = bytearray(record)
    if z64 is None and max(cd_start, cd_size) >= 0xFFFFFFFF:
        z64 = b"PK\x06\x06" + struct.pack("<QHHIIQQQQ", 44, 45, 45, 0, 0,
                                          count, count, 0, 0)
        locator = b"PK\x06\x07" + struct.pack("<IQI", 0, 0, 1)
    if z64 is not None:
        z64, locator = bytearray(z64), bytearray(locator)
        struct.pack_into("<QQ", z64, 40, cd_size, cd_start)
        struct.pack_into("<Q", locator, 8, w.pos)
        w.write(bytes(z64) + bytes(locator))
    for place, value in ((12, cd_size), (16, cd_start)):
        if struct.unpack_from("<I", record, place)[0] == 0xFFFFFFFF or \
                value >= 0xFFFFFFFF:
            value = 0xFFFFFFFF
        struct.pack_into("<I", record, place, value)
    w.write(bytes(record) + rest)


def gzip_header(path):
    """The gzip header of the file at `path` as it is (name, time, flags,
    extra field, comment), or a plain one when the file is no gzip file."""
    with open(path, "rb") as f:
        head = f.read(10)
        if len(head) < 10 or head[:3] != b"\x1f\x8b\x08":
            return b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff"
        parts, flags = [head], head[3]
        if flags & 4:
            size = f.read(2)
            parts += [size, f.read(struct.unpack("<H", size)[0])]
        for bit in (8, 16):  # name, comment: up to and with a NUL
            if flags & bit:
                while True:
                    c = f.read(1)
                    parts.append(c)
                    if c in (b"\0", b""):
                        break
        if flags & 2:
            parts.append(f.read(2))
    return b"".join(parts)


class GzipWriter:
    """gzip data behind a given header."""

    def __init__(self, out, header):
        out.write(header)
        self._out = out
        self._z = zlib.compressobj(GZIP_LEVEL, zlib.DEFLATED, -zlib.MAX_WBITS)
        self._crc = 0
        self._size = 0

    def write(self, data):
        self._crc = zlib.crc32(data, self._crc)
        self._size += len(data)
        self._out.write(self._z.compress(data))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._out.write(self._z.flush())
        self._out.write(struct.pack("<II", self._crc, self._size & 0xFFFFFFFF))


class Plain:
    """An uncompressed write stream that the writer does not close."""

    def __init__(self, out):
        self.write = out.write

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass


def compressed_writer(kind, path, out):
    """A writer of `kind` ("gz", "bz2", "xz" or "" for none) into `out`; a
    gzip stream keeps the header of the file at `path`."""
    if kind == "gz":
        return GzipWriter(out, gzip_header(path))
    if kind == "bz2":
        return bz2.BZ2File(out, "wb", compresslevel=9)
    if kind == "xz":
        return lzma.LZMAFile(out, "wb", preset=6)
    return Plain(out)


def write_tar(src, editor, w):
    """Every entry the accept does not change is carried over as its raw
    header and data blocks (so its format, pax headers, sparse map and
    every field stay); a changed member keeps its header blocks with the
    new size. The end of the archive is carried over as well."""
    tap = src.tap
    start = 0
    for m in src.members():
        data = editor(m)
        # The tape holds what came after the previous entry: this entry's
        # header blocks, and in front of them any pax global headers (they
        # hold for every entry after them, so they always stay).
        head = tap.take()
        if tap.tell() - len(head) != start or \
                not start <= m.info.offset < tap.tell():
            raise Failure("not a valid tar: headers of %s not understood"
                          % m.name)
        own = m.info.offset - start
        start = m.end
        if data is None:
            w.write(head)
            tap.pass_on(w, m.end - tap.tell())
            continue
        tap.pass_on(None, m.end - tap.tell())
        w.write(head[:own])
        blocks = head[own:own + m.info.offset_data - m.info.offset]
        w.write(changed_tar_header(src.tar, m.info, blocks, len(data)))
        w.write(data + b"\0" * (-len(data) % tarfile.BLOCKSIZE))
    w.write(tap.take())
    tap.pass_on(w)


def changed_tar_header(tf, info, blocks, size):
    """The header blocks of a changed entry of `size` bytes, from `blocks`,
    the ones it was read from. Mostly these same blocks with the size field
    and the checksum of the last one brought up to date, so that every
    other field stays as it was. A sparse entry (its data is written out
    whole, as a regular entry's) and one whose size is in a pax record are
    encoded anew from their fields, in the format they were read in."""
    if info.sparse is None and "size" not in info.pax_headers and \
            len(blocks) >= tarfile.BLOCKSIZE:
        main = bytearray(blocks[-tarfile.BLOCKSIZE:])
        main[124:136] = b"%011o\0" % size
        main[148:156] = b" " * 8
        main[148:156] = b"%06o\0 " % sum(main)
        return blocks[:-tarfile.BLOCKSIZE] + bytes(main)
    info = copy.copy(info)
    info.size = size
    sparse = info.sparse is not None
    if sparse:
        info.type = tarfile.REGTYPE
        info.sparse = None
    # Only the entry's own pax records: the global ones stay in front of
    # it. The new size goes into the header, and a sparse map is no more.
    info.pax_headers = {k: v for k, v in info.pax_headers.items()
                        if k != "size" and tf.pax_headers.get(k) != v and
                        not (sparse and k.startswith("GNU.sparse."))}
    if info.pax_headers:
        fmt = tarfile.PAX_FORMAT
    elif blocks[257:265] == tarfile.GNU_MAGIC:
        fmt = tarfile.GNU_FORMAT
    else:
        fmt = tarfile.USTAR_FORMAT
    try:
        return info.tobuf(fmt, tf.encoding, tf.errors)
    except ValueError:  # a field ustar cannot hold
        return info.tobuf(tarfile.PAX_FORMAT, tf.encoding, tf.errors)


def write_single(src, editor, out):
    m = next(src.members())
    data = editor(m)
    with compressed_writer(src.fmt, src.path, out) as w:
        if data is not None:
            w.write(data)
        else:
            with m.open() as f:
                copy_stream(f, w)


def safe_member_name(name):
    parts = name.split("/")
    return name and not name.startswith("/") and ".." not in parts


def write_morvy(path, editor, out_path):
    """The .morvy format belongs to morvy: the members are staged as files
    and morvy builds the archive from them."""
    tool = find_morvy()
    if not tool:
        raise Failure("morvy CLI not found on PATH (set MORVY_BIN)")
    work = tempfile.mkdtemp(prefix="torvane-stage-")
    stage = os.path.join(work, "stage")
    built = os.path.join(work, "built.morvy")
    os.mkdir(stage, 0o700)
    try:
        with Source(path, "morvy") as src:
            for m in src.members():
                if not safe_member_name(m.name):
                    raise Failure("unsafe member name: " + m.name)
                target = os.path.join(stage, m.name)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                if not m.has_data:
                    continue
                data = editor(m)
                with open(target, "xb") as w:
                    if data is not None:
                        w.write(data)
                    else:
                        with m.open() as f:
                            copy_stream(f, w)
        top = sorted(os.listdir(stage))
        # "--": a member named like an option or a list file is a name.
        proc = run_tool([tool, "-c", built, "--"] + top, cwd=stage)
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


# ---- opening an archive to rewrite ------------------------------------------

class Refused(Failure):
    """An archive that is never rewritten: the path given leads outside the
    root the archives were found under."""


class Changed(HelperError):
    """The archive is not the one the scan saw any more: a conflict."""


OUTSIDE = "refused: outside the root through a link"


def within(real_root, real):
    """Whether the real path `real` is `real_root` or lies below it."""
    root, path = os.path.normcase(real_root), os.path.normcase(real)
    return path == root or path.startswith(root.rstrip(os.sep) + os.sep)


def opened_real_path(fd, path):
    """The real path of the file open as `fd`, which was opened as `path`:
    where the descriptor itself leads on Linux; elsewhere the real path of
    `path`, when it still leads to the same file. Raises Changed."""
    try:
        real = os.readlink("/proc/self/fd/%d" % fd)
    except OSError:
        real = os.path.realpath(path)
        try:
            same = os.path.samestat(os.fstat(fd), os.stat(real))
        except OSError:
            same = False
        if not same:
            raise Changed()
        return real
    if not os.path.isabs(real) or real.endswith(" (deleted)"):
        raise Changed()
    return real


@contextlib.contextmanager
def open_archive(path, real_root):
    """Opens the archive at `path` for reading, without blocking on what is
    not a regular file, and yields (file, its real path, its stat). Raises
    Refused when the file opened lies outside `real_root` (or `real_root`
    is None), Changed when it is gone or no regular file."""
    try:
        fd = os.open(path, os.O_RDONLY | getattr(os, "O_BINARY", 0) |
                     getattr(os, "O_NONBLOCK", 0) |
                     getattr(os, "O_CLOEXEC", 0) |
                     getattr(os, "O_NOCTTY", 0))
    except OSError:
        raise Changed()
    with os.fdopen(fd, "rb") as f:
        st = os.fstat(fd)
        if not stat.S_ISREG(st.st_mode):
            raise Changed()
        real = opened_real_path(fd, path)
        if real_root is None:
            raise Refused("refused: the accept list names no root")
        if not within(real_root, real):
            raise Refused(OUTSIDE)
        yield f, real, st


# How long a rewrite waits for another run's lock on its archive, in
# seconds, as the engine's applies wait for theirs.
LOCK_WAIT = 10.0


# On Windows the lock is LockFileEx on this one byte, far past any data: the
# byte the engine's and the console's applies lock too. A lock on the data
# itself would also stop the rewrite's own reads of the archive through
# its other opens.
LOCK_BYTE = (1 << 63) - 2


def _windows_lock_call(f, take):
    """LockFileEx (take) or UnlockFileEx of LOCK_BYTE on the open file `f`:
    True when done, False when another holds the lock. Raises Failure when
    the system refuses."""
    import ctypes
    import msvcrt
    from ctypes import wintypes

    class Overlapped(ctypes.Structure):
        _fields_ = [("internal", ctypes.c_size_t),
                    ("internal_high", ctypes.c_size_t),
                    ("offset", wintypes.DWORD),
                    ("offset_high", wintypes.DWORD),
                    ("event", wintypes.HANDLE)]

    kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
    at = Overlapped(0, 0, LOCK_BYTE & 0xFFFFFFFF, LOCK_BYTE >> 32, None)
    handle = wintypes.HANDLE(msvcrt.get_osfhandle(f.fileno()))
    if take:
        call = kernel32.LockFileEx
        call.argtypes = [wintypes.HANDLE, wintypes.DWORD, wintypes.DWORD,
                         wintypes.DWORD, wintypes.DWORD,
                         ctypes.POINTER(Overlapped)]
        # LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY
        done = call(handle, 0x2 | 0x1, 0, 1, 0, ctypes.byref(at))
    else:
        call = kernel32.UnlockFileEx
        call.argtypes = [wintypes.HANDLE, wintypes.DWORD, wintypes.DWORD,
                         wintypes.DWORD, ctypes.POINTER(Overlapped)]
        done = call(handle, 0, 1, 0, ctypes.byref(at))
    if done or not take:
        return True
    code = ctypes.get_last_error()
    if code in (33, 997):  # ERROR_LOCK_VIOLATION, ERROR_IO_PENDING
        return False
    raise Failure("cannot lock it: %s" % ctypes.FormatError(code))


def try_lock(f):
    """Tries once to take the exclusive lock on the open file `f`: flock
    where the platform has it, else LOCK_BYTE. False when another run holds
    it."""
    if fcntl is None:
        return _windows_lock_call(f, True)
    try:
        fcntl.flock(f.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False


def lock(f):
    """Takes the exclusive lock on the open file `f` (try_lock), held until
    unlock(f) or its close, waiting up to LOCK_WAIT seconds while another
    run holds it. Raises Failure when it stays held."""
    deadline = time.monotonic() + LOCK_WAIT
    while not try_lock(f):
        if time.monotonic() > deadline:
            raise Failure("another run holds its lock; not rewritten")
        time.sleep(0.05)


def unlock(f):
    """Gives back the lock of `f`, if it holds it. Closing `f` does as well,
    but Windows may take its time over a lock left to the close."""
    if fcntl is None:
        _windows_lock_call(f, False)
    else:
        fcntl.flock(f.fileno(), fcntl.LOCK_UN)


def lock_and_recheck(f, real, archive):
    """Locks the open archive `f` (see lock()), then checks it once more
    under the lock: that its real path `real` still leads to it (another
    run may have put a rebuild in its place while this one waited) and
    that its content and time are still those of the scan. Raises Changed
    or Failure."""
    lock(f)
    st = os.fstat(f.fileno())
    try:
        same = os.path.samestat(st, os.stat(real))
    except OSError:
        same = False
    f.seek(0)
    if not same or str(st.st_mtime_ns) != archive.mtime or \
            stream_digest(f)[0] != archive.digest:
        raise Changed()
    return st


# ---- putting a rebuild in place ---------------------------------------------

def give_attributes(tmp, st, target):
    """The rebuilt file gets the archive's owner, group, extended attributes
    and mode before it takes the archive's place."""
    try:
        have = os.stat(tmp)
        if hasattr(os, "chown") and \
                (have.st_uid, have.st_gid) != (st.st_uid, st.st_gid):
            os.chown(tmp, st.st_uid, st.st_gid)
        if hasattr(os, "listxattr"):
            try:
                names = os.listxattr(target)
            except OSError as e:
                if e.errno not in (errno.ENOTSUP, errno.EOPNOTSUPP):
                    raise
                names = []
            for name in names:
                os.setxattr(tmp, name, os.getxattr(target, name))
        os.chmod(tmp, stat.S_IMODE(st.st_mode))
    except OSError as e:
        raise Failure("cannot give the rebuilt archive the owner, group, "
                      "mode and attributes of the archive: " + message_of(e))


def write_in_place(tmp, target, backup_copy_path):
    """Writes the verified rebuild into the archive file itself, so that
    every hard link to it sees the new content. Should that fail part way,
    the backup copy is written back."""
    try:
        with open(tmp, "rb") as f, open(target, "r+b") as out:
            copy_stream(f, out)
            out.truncate()
            out.flush()
            os.fsync(out.fileno())
    except OSError as e:
        try:
            with open(backup_copy_path, "rb") as f, \
                    open(target, "r+b") as out:
                copy_stream(f, out)
                out.truncate()
                out.flush()
                os.fsync(out.fileno())
            told = "the archive was put back from its backup"
        except OSError:
            told = "the archive is damaged; its backup holds it as it was"
        raise Failure("writing the hard-linked archive in place failed: %s;"
                      " %s" % (message_of(e), told))


def rebuild(job, selected_only, backup_copy_path, real_root):
    """Rebuilds the archive next to it, verifies it and puts it in place,
    all under the lock of lock_and_recheck; returns the replacements made.
    Raises Failure (Refused for an archive outside `real_root`) or Changed;
    the archive then stays as it was."""
    with open_archive(job.archive.path, real_root) as (f, target, _):
        try:
            st = lock_and_recheck(f, target, job.archive)
            return rebuild_locked(job, selected_only, backup_copy_path,
                                  target, st)
        finally:
            unlock(f)


def rebuild_locked(job, selected_only, backup_copy_path, target, st):
    """rebuild() once the archive, whose real path is `target` and whose
    stat is `st`, is locked and checked."""
    path, fmt = job.archive.path, job.fmt
    fd, tmp = tempfile.mkstemp(prefix=".torvane-", suffix=".vtf-tmp",
                               dir=os.path.dirname(target))
    os.close(fd)
    try:
        editor = Editor(job.archive.members, selected_only)
        write_archive(fmt, target, editor, tmp)
        # The expected content is the archive's own, read natively, with the
        # new data of the changed members; the single member of a gz, bz2 or
        # xz file keeps its name in the archive being replaced.
        single = single_member_name(path, fmt) if fmt in SINGLE else None
        try:
            expected = dict(job.digests) if job.digests is not None else \
                member_digests(target, fmt, single)
            expected.update(editor.changed)
            got = member_digests(tmp, fmt, single)
        except Failure as e:
            raise Failure("verify failed: %s" % e)
        if got != expected:
            raise Failure("verify failed: rebuilt members differ from "
                          "expected")
        if st.st_nlink > 1:
            write_in_place(tmp, target, backup_copy_path)
        else:
            give_attributes(tmp, st, target)
            os.replace(tmp, target)
            tmp = None
            dfd = os.open(os.path.dirname(target), os.O_RDONLY)
            try:
                os.fsync(dfd)
            finally:
                os.close(dfd)
        return editor.count
    finally:
        if tmp is not None and os.path.lexists(tmp):
            os.unlink(tmp)


# ---- gui-apply --------------------------------------------------------------

def check_archives(archives, selected_only, real_root):
    """The rewrite jobs, the conflicts and the errors of the listed
    archives, each checked against its scan and read for its changes. An
    archive outside `real_root` is refused."""
    jobs, conflicts, errors = [], [], []
    for archive in archives:
        path = archive.path
        if any(c in path for c in "\t\n\r"):
            errors.append(path + ": a path holding a tab or line break "
                          "cannot be backed up")
            continue
        try:
            with open_archive(path, real_root) as (f, _, st):
                now, _ = stream_digest(f)
        except Refused as e:
            errors.append(path + ": " + str(e))
            continue
        except (OSError, Changed):
            conflicts.append(path)
            continue
        if now != archive.digest or str(st.st_mtime_ns) != archive.mtime:
            conflicts.append(path)
            continue
        fmt = format_of(path)
        # Read natively, the check also gives the content that the rebuild
        # must read back, saving the rebuild a pass over the archive.
        native = not dravex_reads(fmt)
        editor = Editor(archive.members, selected_only,
                        {} if native else None)
        try:
            with Source(path, fmt) as src:
                for m in src.members():
                    editor(m)
        except Exception as e:
            errors.append(path + ": " + message_of(e))
            continue
        if editor.count > 0:
            jobs.append(Job(archive, fmt, editor.count, editor.digests))
    return jobs, conflicts, errors


def make_backup_dir(parent):
    base = os.path.join(parent, BACKUP_PREFIX + time.strftime("%Y%m%d-%H%M%S"))
    name, n = base, 1
    while True:
        try:
            os.mkdir(name, mode=0o700)
            return name
        except FileExistsError:
            n += 1
            name = "%s-%d" % (base, n)


# Opens a backup copy: a new file, never through a link, readable by this
# user alone until it is whole.
BACKUP_COPY_FLAGS = (os.O_WRONLY | os.O_CREAT | os.O_EXCL |
                     getattr(os, "O_NOFOLLOW", 0) | getattr(os, "O_BINARY", 0) |
                     getattr(os, "O_CLOEXEC", 0))


def backup_copy(f, st, dest):
    """Copies the open archive `f`, whose stat is `st`, to the new file
    `dest`, made with mode 0600 and given the archive's mode and times once
    it is whole; returns the SHA-256 hex of the bytes copied. On failure
    the copy is removed and OSError raised."""
    fd = os.open(dest, BACKUP_COPY_FLAGS, 0o600)
    try:
        with os.fdopen(fd, "wb") as w:
            h = hashlib.sha256()
            while True:
                chunk = f.read(CHUNK)
                if not chunk:
                    break
                h.update(chunk)
                w.write(chunk)
            w.flush()
            os.fsync(w.fileno())
        os.chmod(dest, stat.S_IMODE(st.st_mode))
        os.utime(dest, ns=(st.st_atime_ns, st.st_mtime_ns))
    except BaseException:
        with contextlib.suppress(OSError):
            os.unlink(dest)
        raise
    return h.hexdigest()


def back_up(jobs, real_root, backup_parent):
    """Copies every job's archive into a new backup directory with its
    manifest. Returns the directory ("" when none was made), [(job, its
    copy)] of the jobs backed up, the conflicts (archives that changed
    while they were copied) and the errors (an archive whose copy failed
    is refused)."""
    try:
        backup = make_backup_dir(backup_parent)
    except OSError as e:
        return "", [], [], ["cannot create a backup directory: " +
                            message_of(e)]
    try:
        return back_up_into(backup, jobs, real_root)
    except Stop:
        # No archive was rewritten yet: the backup is not wanted.
        shutil.rmtree(backup, ignore_errors=True)
        raise


def back_up_into(backup, jobs, real_root):
    """back_up() once its directory `backup` is made."""
    conflicts, errors = [], []
    ready, lines = [], []
    for k, job in enumerate(jobs):
        path = job.archive.path
        name = "%d-%s" % (k, os.path.basename(path))
        copy_path = os.path.join(backup, name)
        try:
            with open_archive(path, real_root) as (f, _, st):
                copied = backup_copy(f, st, copy_path)
        except Refused as e:
            errors.append(path + ": " + str(e))
            continue
        except Changed:
            conflicts.append(path)
            continue
        except OSError as e:
            errors.append(path + ": backup copy failed: " + message_of(e) +
                          "; not rewritten")
            continue
        if copied != job.archive.digest:
            # Changed after it was checked: a conflict after all.
            os.unlink(copy_path)
            conflicts.append(path)
            continue
        lines.append("%s\t%s\t%s\t%s\n" % (name, path, job.archive.digest,
                                           job.archive.mtime))
        ready.append((job, copy_path))
    if ready:
        try:
            with open(os.path.join(backup, "manifest.tsv"), "xb") as f:
                f.write("".join(lines).encode("utf-8", "surrogateescape"))
                f.flush()
                os.fsync(f.fileno())
        except OSError as e:
            errors += [job.archive.path + ": manifest not written: " +
                       message_of(e) for job, _ in ready]
            ready = []
    if not ready:
        try:
            os.rmdir(backup)
        except OSError:
            pass
        backup = ""
    return backup, ready, conflicts, errors


def gui_apply(list_path, progress=False):
    try:
        archives, selected_only, root, backup_parent = \
            parse_accept_list(list_path)
    except OSError as e:
        emit("REPORT", 0, 0, "")
        emit("ERR", esc("cannot read %s: %s" % (list_path, message_of(e))))
        return 0
    # Without a root nothing can be shown to lie within it: every archive
    # is refused.
    real_root = os.path.realpath(root) if root else None
    jobs, conflicts, errors = check_archives(archives, selected_only,
                                             real_root)
    rebuilt = replacements = 0
    backup, verified = "", []
    if not jobs:
        errors.append("all selected archives conflicted" if conflicts
                      else "nothing selected to accept")
    else:
        backup, ready, late, failed = back_up(jobs, real_root, backup_parent)
        conflicts += late
        errors += failed
        left = [job.archive.path for job, _ in ready]
        try:
            for i, (job, copy_path) in enumerate(ready, 1):
                left.pop(0)
                if progress:
                    emit("PROGRESS", i, len(ready), flush=True)
                with STOPPING.held():
                    try:
                        replacements += rebuild(job, selected_only,
                                                copy_path, real_root)
                    except Changed:
                        conflicts.append(job.archive.path)
                        continue
                    except Exception as e:
                        errors.append(job.archive.path + ": " + message_of(e))
                        continue
                    verified.append(job.archive.path)
                    rebuilt += 1
        except Stop:
            errors += [path + ": not rewritten: stopped" for path in left]
    emit("REPORT", rebuilt, replacements, esc(backup))
    for c in conflicts:
        emit("CONFLICT", esc(c))
    for v in verified:
        emit("VERIFIED", esc(v))
    for e in errors:
        emit("ERR", esc(e))
    return 0


def main(argv):
    STOPPING.install()
    try:
        if len(argv) >= 12 and argv[0] == "gui-scan":
            return gui_scan(argv[1:12])
        if len(argv) >= 2 and argv[0] == "gui-apply":
            status = gui_apply(argv[1], "--progress" in argv[2:])
            return 128 + STOPPING.signal if STOPPING.signal else status
    except Stop:
        return 128 + STOPPING.signal
    except HelperError as e:
        sys.stderr.write("%s\n" % e)
        return 2
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
