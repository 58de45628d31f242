#!/usr/bin/env python3
"""vantor-crateseek: search inside archives without extracting them.

The tool is read-only by default: it reads each archive into memory, walks
its members (and archives nested in them) and reports matches in member
contents and member names. Only the extract command writes, and only into
the directory given with --extract. Supported formats: zip-family (zip jar
war epub docx xlsx pptx odt apk whl), tar, tar.gz/tgz, tar.bz2, tar.xz,
tar.zst, tar.lz4, gz, bz2, xz, zst, lz4, 7z/rar/cab/iso/... (via 7z), morvy
(via morvy-bin).
"""

import argparse
import bz2
import codecs
import collections
import contextlib
import csv
import errno
import fnmatch
import gzip
import io
import json
import lzma
import mmap
import os
import pickle
import re
import multiprocessing
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
import traceback
import zipfile
import zlib

# The process that started this one, read before anything else.
PARENT = os.getppid()

try:
    import lz4.frame as lz4frame
except ImportError:
    lz4frame = None

# The build puts python/archive_tools.py here.
from archive_tools import Apart, find_morvy, find_tool, open_to_others, \
    zip_name

VERSION = "1.0.0"
PROG = "crateseek"

# Decoders and external programs hand back output in pieces of this size, so
# that a cap is noticed while the data is produced rather than after it.
CHUNK = 1 << 20
IN_CHUNK = 1 << 16
# Data up to this size (an input, a member) any worker may hold; larger
# data one worker at a time (Budget.hold_large).
HELD_ALONE = 16 << 20

ZIP_EXTS = (".zip", ".jar", ".war", ".ear", ".epub", ".docx", ".xlsx",
            ".pptx", ".odt", ".apk", ".whl", ".nupkg")
SEVENZ_EXTS = (".7z", ".rar", ".cab", ".iso", ".dmg", ".arj", ".lzh", ".rpm",
               ".deb", ".msi", ".wim", ".vhd", ".img")
AR_EXTS = (".a", ".ar")
ARCHIVE_EXTS = ZIP_EXTS + SEVENZ_EXTS + AR_EXTS + (
    ".tar", ".tgz", ".tbz2", ".txz", ".gz", ".bz2", ".xz", ".zst", ".lz4",
    ".morvy", ".zstd")
TAR_COMPOUND = (".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".tar.lz4",
                ".tar.zstd")
TAR_SHORT = (".tgz", ".tbz2", ".txz")
STREAM_SUFFIXES = (".gz", ".bz2", ".xz", ".zst", ".zstd", ".lz4")

CONSTRUCTS = {
    "html-tag": r"<[A-Za-z][^>]*>",
    "html-link": r'href\s*=\s*"[^"]*"',
    "if": r"\bif\s*\(",
    "for-loop": r"\bfor\s*\(",
    "while-loop": r"\bwhile\s*\(",
    "function": r"\b(?:def|function|func|fn)\s+\w+",
    "class": r"\bclass\s+\w+",
    "import": r"^\s*(?:import|from|#include|using|require)\b.*",
    "todo": r"\b(?:TODO|FIXME|XXX|HACK)\b.*",
    "url": r"https?://[^\s\"'<>]+",
    "email": r"[\w.+-]+@[\w-]+\.[\w.]+",
    "ipv4": r"\b(?:\d{1,3}\.){3}\d{1,3}\b",
    "version": r"\bv?\d+\.\d+(?:\.\d+)?\b",
    "hex": r"\b0x[0-9a-fA-F]+\b",
    "assignment": r"^\s*\w+\s*=[^=].*",
    "comment": r"^\s*(?://|#|/\*|\*).*",
    "sql": r"\b(?:SELECT|INSERT|UPDATE|DELETE)\b.*",
    "secret-word":
        r"(?i)\b(?:password|passwd|secret|api[_-]?key|token)\b\s*[:=].*",
}

VALUE_OPTIONS = {"--construct", "--mode", "--name-glob", "--ext",
                 "--min-size", "--max-size", "--encoding", "-C", "--context",
                 "--max-results", "--max-depth", "--max-member", "--max-total",
                 "--format", "--extract"}

GUARD_WARNING = "max-total-bytes exceeded; stopping (zip-bomb guard)"


class Member:
    __slots__ = ("archive", "path", "size", "depth", "kind", "data", "error")

    def __init__(self, archive, path, size, depth, kind, data=b"", error=""):
        self.archive = archive
        self.path = path
        self.size = size
        self.depth = depth
        self.kind = kind
        self.data = data
        self.error = error


# One result: a content or name match, or an extracted member. The fields
# are the output's columns, in order; the CSV form leaves out the last.
Hit = collections.namedtuple("Hit", (
    "archive", "member", "depth", "line", "column", "match", "context",
    "kind"))


class CoreError(Exception):
    """Every error this script raises on purpose. Its text is the message;
    entry() prints one that reaches it on standard error and ends with
    status 2. (Where a reader or a tool fails, the script raises the
    error the library raises for the same fault, so that the warning,
    which names the error's type, reads alike.)"""


class GuardTripped(CoreError):
    """The run's byte budget is spent; every walk stops at its next step."""


class Oversize(CoreError):
    """A decoder produced more than --max-member bytes and was stopped."""


class Refused(CoreError, ValueError):
    """A member path that extract does not write: it would lead outside
    the --extract directory. The text is the warning."""

    def __init__(self, member):
        super().__init__(f"unsafe member path refused: {member}")


# ---------------------------------------------------------------------------
# Names and formats

def ext_of(name):
    low = name.lower()
    for ext in TAR_COMPOUND:
        if low.endswith(ext):
            return ext
    base = low.replace("\\", "/").rsplit("/", 1)[-1]
    dot = base.rfind(".")
    return base[dot:] if dot >= 0 else ""


def is_tar_name(name):
    """True for a tar's name, compressed or not: ".tar", ".tar.gz", ".tgz"..."""
    ext = ext_of(name)
    return ext.startswith(".tar") or ext in TAR_SHORT


def is_archive_name(name):
    ext = ext_of(name)
    return ext in ARCHIVE_EXTS or ext.startswith(".tar.")


def sniff(data, name):
    head = bytes(data[:8])
    if head[:4] in (b"PK\x03\x04", b"PK\x05\x06", b"PK\x07\x08"):
        return "zip"
    if head == b"!<arch>\n":  # ar: .deb packages, static libraries
        return "ar"
    if head[:6] == b"7z\xbc\xaf\x27\x1c":
        return "7z"
    if head[:7] == b"Rar!\x1a\x07\x00" or head == b"Rar!\x1a\x07\x01\x00":
        return "rar"
    if head[:3] == b"\x1f\x8b\x08":
        return "gzip"
    if head[:3] == b"BZh":
        return "bzip2"
    if head[:6] == b"\xfd7zXZ\x00":
        return "xz"
    if head[:4] == b"\x28\xb5\x2f\xfd":
        return "zstd"
    if head[:4] == b"\x04\x22\x4d\x18":
        return "lz4"
    if len(data) > 262 and data[257:262] == b"ustar":
        return "tar"
    ext = ext_of(name)
    if ext == ".morvy":
        return "morvy"
    if ext in ZIP_EXTS:
        return "zip"
    if ext in SEVENZ_EXTS:
        return "7z"
    if is_tar_name(name):
        return "tar"
    if ext == ".gz":
        return "gzip"
    if ext == ".bz2":
        return "bzip2"
    if ext == ".xz":
        return "xz"
    if ext in (".zst", ".zstd"):
        return "zstd"
    if ext == ".lz4":
        return "lz4"
    return None


# ---------------------------------------------------------------------------
# The run: options, counters, warnings

class Budget:
    """The --max-total budget of a run: the bytes decoded and the member
    bytes produced, each held against the cap, and whether either went past
    it. A shared one lives in memory that forked workers share, so that the
    cap holds for all of them together; each worker also counts what the
    current input cost in its own `place` (PLACE_SIZE bytes), so that an
    input searched again is not charged twice (refund).

    A shared budget also lets only one process at a time hold a large
    input or member (more than HELD_ALONE bytes): the others wait for it
    (hold_large), so that memory stays bounded whatever the worker count."""

    # Offsets of the shared counters, and of a worker's own in its place.
    DECODED, PRODUCED, TRIPPED, HOLDER, MEMBERS = 0, 8, 16, 24, 32
    OWN_DECODED, OWN_PRODUCED = 24, 32

    def __init__(self, limit, shared=False):
        self.limit = limit
        ctx = multiprocessing.get_context("fork") if shared else None
        self._lock = ctx.Lock() if shared else contextlib.nullcontext()
        self._large = ctx.Lock() if shared else None
        self._holding = False
        self._mem = mmap.mmap(-1, 40) if shared else bytearray(40)
        self.place = None  # a worker's own counters

    def _get(self, mem, at):
        return struct.unpack_from("<q", mem, at)[0]

    def _put(self, mem, at, value):
        struct.pack_into("<q", mem, at, value)

    def _add(self, at, own, n):
        with self._lock:
            value = self._get(self._mem, at) + n
            self._put(self._mem, at, value)
            if value > self.limit:
                self._put(self._mem, self.TRIPPED, 1)
        if own is not None and self.place is not None:
            self._put(self.place, own, self._get(self.place, own) + n)
        return self.tripped

    def decoded(self, n):
        """Adds n decoded bytes; true when the cap is passed."""
        return self._add(self.DECODED, self.OWN_DECODED, n)

    def produced(self, n):
        """Adds a member of n bytes; true when the cap is passed."""
        with self._lock:
            self._put(self._mem, self.MEMBERS,
                      self._get(self._mem, self.MEMBERS) + 1)
        return self._add(self.PRODUCED, self.OWN_PRODUCED, n)

    def members_and_bytes(self):
        """The members produced so far, and their bytes, in every process
        that shares the budget."""
        return (self._get(self._mem, self.MEMBERS),
                self._get(self._mem, self.PRODUCED))

    @property
    def tripped(self):
        return self._get(self._mem, self.TRIPPED) != 0

    def start_input(self):
        for at in (self.OWN_DECODED, self.OWN_PRODUCED):
            self._put(self.place, at, 0)

    def refund(self, place, pid):
        """Takes back what the input being searched in the worker `pid`,
        which has ended, cost, and what it held."""
        self._add(self.DECODED, None, -self._get(place, self.OWN_DECODED))
        self._add(self.PRODUCED, None, -self._get(place, self.OWN_PRODUCED))
        if self._get(self._mem, self.HOLDER) == pid:
            self._put(self._mem, self.HOLDER, 0)
            self._large.release()

    def hold_large(self, n):
        """Waits, when n is more than HELD_ALONE, until this process alone
        may hold large data; it then may until let_go_large()."""
        if n > HELD_ALONE and self._large is not None and not self._holding:
            self._large.acquire()
            self._put(self._mem, self.HOLDER, os.getpid())
            self._holding = True

    def let_go_large(self):
        if self._holding:
            self._holding = False
            self._put(self._mem, self.HOLDER, 0)
            self._large.release()


class Run:
    def __init__(self, args, budget=None, pace=None):
        self.args = args
        self.stats = {"members": 0, "bytes": 0, "archives": 0}
        self.errors = []
        self.budget = budget or Budget(args.max_total)
        self.pace = pace or Pace()
        self.extract = None  # the ExtractDir of the extract command
        # Where processes cannot be forked, the Apart that matches, and the
        # options as it is sent them.
        self.apart = None
        self.args_apart = None
        # Something asked for could not be read or written: the run is not
        # complete, and says so with status 2 whatever it found.
        self.failed = False

    @property
    def tripped(self):
        return self.budget.tripped

    def warn(self, text):
        self.errors.append(text)

    def fail(self, text):
        """Records a warning for something that could not be done."""
        self.errors.append(text)
        self.failed = True

    def spend(self, n):
        """Counts n freshly decoded bytes against --max-total."""
        if self.budget.decoded(n):
            raise GuardTripped()


class Sink:
    """Collects decoded chunks up to --max-member, charging the run for each.
    They go into one growing buffer, which value() hands out as it is, so
    that the data is never held twice."""

    def __init__(self, run, limit):
        self.run = run
        self.limit = limit
        self.data = bytearray()
        self.size = 0

    def add(self, chunk):
        """Keeps a freshly decoded piece and charges the run for it."""
        if chunk:
            self.run.spend(len(chunk))
            self.keep(chunk)

    def keep(self, chunk):
        """Keeps a piece that has been charged already."""
        self.size += len(chunk)
        self.run.budget.hold_large(self.size)
        if self.size > self.limit:
            self.data = bytearray()
            raise Oversize()
        self.data += chunk

    def value(self):
        data, self.data = self.data, bytearray()
        return data


# ---------------------------------------------------------------------------
# External programs: no shell, output read in pieces, killed when unwanted

def tool_env(extra_lib_dir=None):
    env = dict(os.environ)
    if extra_lib_dir:
        old = env.get("LD_LIBRARY_PATH")
        env["LD_LIBRARY_PATH"] = (extra_lib_dir + ":" + old) if old \
            else extra_lib_dir
    return env


class Tool:
    """One external program, started directly from an argument list, with
    what the Feed `stdin_feed` (if any) holds written to it by a helper
    thread and the first 64 KiB of its error output kept. Leaving the
    `with` block before finish() kills the program."""

    def __init__(self, argv, stdin_feed=None, env=None):
        self.proc = subprocess.Popen(
            argv, stdin=subprocess.PIPE if stdin_feed is not None
            else subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=env if env is not None else tool_env())
        self.err_parts = []
        self.threads = [threading.Thread(target=self._drain_stderr,
                                         daemon=True)]
        if stdin_feed is not None:
            self.threads.append(threading.Thread(
                target=self._feed, args=(stdin_feed,), daemon=True))
        for t in self.threads:
            t.start()
        self.status = None

    def _drain_stderr(self):
        kept = 0
        while True:
            piece = self.proc.stderr.read(65536)
            if not piece:
                return
            if kept < 65536:
                self.err_parts.append(piece)
                kept += len(piece)

    def _feed(self, feed):
        try:
            while True:
                piece = feed.read(CHUNK)
                if not piece:
                    break
                self.proc.stdin.write(piece)
        except (OSError, ValueError):
            pass  # the program stopped reading
        finally:
            try:
                self.proc.stdin.close()
            except OSError:
                pass

    def chunks(self):
        while True:
            piece = self.proc.stdout.read(CHUNK)
            if not piece:
                return
            yield piece

    def read_all(self, limit):
        """The whole output, which must stay within limit bytes."""
        parts, size = [], 0
        for piece in self.chunks():
            size += len(piece)
            if size > limit:
                raise Oversize()
            parts.append(piece)
        return b"".join(parts)

    def finish(self):
        self.status = self.proc.wait()
        self._close()
        return self.status, b"".join(self.err_parts)

    def _close(self):
        for t in self.threads:
            t.join()
        self.proc.stdout.close()
        self.proc.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.status is None:
            self.proc.kill()
            self.proc.wait()
            self.status = -1
            self._close()
        return False


def _run_listing(argv, env=None):
    """Runs a listing program; returns (status, stdout, stderr)."""
    with Tool(argv, env=env) as tool:
        out = tool.read_all(64 << 20)
        rc, err = tool.finish()
    return rc, out, err


# ---------------------------------------------------------------------------
# Stream decompression, in pieces, so that every cap applies while it runs

class InputFile:
    """An input archive read where it lies rather than held whole: the
    readers take `file`, and a slice reads that part of it."""

    def __init__(self, file, size):
        self.file = file
        self.size = size

    def __len__(self):
        return self.size

    def __getitem__(self, cut):
        start, stop, _ = cut.indices(self.size)
        self.file.seek(start)
        return self.file.read(max(stop - start, 0))

    def reader(self):
        """The file, at its start."""
        self.file.seek(0)
        return self.file

    def close(self):
        self.file.close()


def as_file(blob):
    """A seekable file over an archive's data, held or an InputFile."""
    return blob.reader() if isinstance(blob, InputFile) else io.BytesIO(blob)


class Feed:
    """Compressed data handed to decoders in slices, from memory or from an
    InputFile, with what one decoder did not use put back for the next, so
    that no call copies the whole remainder."""

    def __init__(self, data):
        self._file = self._view = None
        if isinstance(data, InputFile):
            self._file = data.file
            self._file.seek(0)
        else:
            self._view = memoryview(data)
        self._pos = 0
        self._back = b""

    def read(self, n=IN_CHUNK):
        """Up to n bytes; empty at the end."""
        if self._back:
            piece, self._back = self._back[:n], self._back[n:]
            return piece
        if self._file is not None:
            return self._file.read(n)
        piece = self._view[self._pos:self._pos + n]
        self._pos += len(piece)
        return piece

    def unread(self, data):
        if data:
            self._back = bytes(data) + self._back


def _stdlib_chunks(dec, feed):
    """Runs a bz2/lzma/lz4 decompressor over one stream at the start of
    feed, yielding its output; what follows the stream stays in feed."""
    while not dec.eof:
        if dec.needs_input:
            piece = feed.read()
            if not piece:
                raise EOFError("Compressed data ended before the "
                               "end-of-stream marker was reached")
        else:
            piece = b""
        yield dec.decompress(piece, CHUNK)
    feed.unread(dec.unused_data)


def _inflate_chunks(feed):
    """One gzip member at the start of feed, like _stdlib_chunks."""
    dec = zlib.decompressobj(16 + zlib.MAX_WBITS)
    while not dec.eof:
        buf = dec.unconsumed_tail
        if not buf:
            buf = feed.read()
            if not buf:
                raise EOFError("Compressed file ended before the "
                               "end-of-stream marker was reached")
        yield dec.decompress(buf, CHUNK)
    feed.unread(dec.unused_data)


# What the gzip reader raises for a bad header: its own type from Python 3.8,
# a plain OSError before.
BAD_GZIP = getattr(gzip, "BadGzipFile", OSError)


def _gunzip_chunks(feed):
    """Concatenated gzip members; zero bytes between and after them are
    padding."""
    while True:
        yield from _inflate_chunks(feed)
        head = b""
        while len(head) < 2:
            piece = feed.read()
            if not piece:
                break
            head = (head + bytes(piece)).lstrip(b"\x00")
        if not head:
            return
        if head[:2] != b"\x1f\x8b":
            raise BAD_GZIP("Not a gzipped file (%r)" % head[:2])
        feed.unread(head)


def _multi_chunks(new_decoder, error, feed):
    """Concatenated bzip2, xz or lz4 streams; bytes after the first stream
    that are no stream are ignored, as the standard library does."""
    yield from _stdlib_chunks(new_decoder(), feed)
    while True:
        piece = feed.read()
        if not piece:
            return
        feed.unread(piece)
        try:
            yield from _stdlib_chunks(new_decoder(), feed)
        except error:
            return


def _tool_chunks(argv, feed, failure):
    with Tool(argv, feed) as tool:
        yield from tool.chunks()
        rc, err = tool.finish()
    if rc != 0:
        raise RuntimeError(failure(err))


def _zstd_chunks(feed):
    tool = find_tool("zstd")
    if tool is None:
        raise FileNotFoundError(2, "No such file or directory", "zstd")
    yield from _tool_chunks(
        [tool, "-dc"], feed,
        lambda err: "zstd: " + err.decode(errors="replace")[:200])


def _lz4_chunks(feed):
    if lz4frame is not None:
        yield from _multi_chunks(lz4frame.LZ4FrameDecompressor, RuntimeError,
                                 feed)
        return
    tool = find_tool("lz4")
    if tool is None:
        raise RuntimeError("lz4 tool/module unavailable")
    yield from _tool_chunks([tool, "-dc"], feed,
                            lambda err: "lz4 tool/module unavailable")


# Compressed data of at least this size is decoded in a process of its own
# where one can be forked (decoded_apart).
DECODE_APART = 1 << 20
# The frames a decoding process writes: a tag byte and a payload length.
FRAME = struct.Struct("<cI")


def _decode_in_child(gen, fd, parent):
    """The decoding process: writes the pieces of gen to fd as b"D" frames,
    then a b"Z" frame, or a b"E" frame holding what gen raised; never
    returns."""
    try:
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        end_with_parent(parent)
        try:
            for piece in gen:
                if piece:
                    write_all(fd, FRAME.pack(b"D", len(piece)))
                    write_all(fd, piece)
            write_all(fd, FRAME.pack(b"Z", 0))
        except Exception as e:  # handed to the parent, which raises it
            try:
                blob = pickle.dumps(e)
            except Exception:
                blob = pickle.dumps(RuntimeError(f"{type(e).__name__}: {e}"))
            write_all(fd, FRAME.pack(b"E", len(blob)))
            write_all(fd, blob)
    finally:
        os._exit(0)


def decoded_apart(gen):
    """The pieces of the decoder gen, run in a forked process of its own, so
    that decoding and the reading of what it gives go on at once; what gen
    raises is raised here. A process that ends without saying so is an
    error. Leaving early kills the process."""
    rfd, wfd = os.pipe()
    with contextlib.suppress(AttributeError, OSError):
        import fcntl
        fcntl.fcntl(wfd, fcntl.F_SETPIPE_SZ, CHUNK)
    parent = os.getpid()
    pid = os.fork()
    if pid == 0:
        os.close(rfd)
        _decode_in_child(gen, wfd, parent)
    os.close(wfd)
    gen.close()
    ended = False
    try:
        with os.fdopen(rfd, "rb", buffering=CHUNK) as pipe:
            while True:
                head = pipe.read(FRAME.size)
                tag, size = FRAME.unpack(head) if len(head) == FRAME.size \
                    else (b"", 0)
                payload = pipe.read(size) if size else b""
                if len(payload) != size:
                    tag = b""
                if tag == b"D":
                    yield payload
                    continue
                ended = True
                if tag == b"Z":
                    return
                if tag == b"E":
                    raise pickle.loads(payload)
                raise RuntimeError("the decoding process ended early")
    finally:
        if not ended:
            with contextlib.suppress(OSError):
                os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)


def decoded_chunks(run, kind, data):
    """The decoded bytes of a gzip/bzip2/xz/zstd/lz4 stream, in pieces, each
    charged against --max-total as it is produced. The standard library's
    decoders run in a process of their own for DECODE_APART bytes or more,
    where one can be forked without leaving a thread behind."""
    feed = Feed(data)
    if kind == "gzip":
        gen = _gunzip_chunks(feed)
    elif kind == "bzip2":
        gen = _multi_chunks(bz2.BZ2Decompressor, OSError, feed)
    elif kind == "xz":
        gen = _multi_chunks(lzma.LZMADecompressor, lzma.LZMAError, feed)
    elif kind == "zstd":
        gen = _zstd_chunks(feed)
    else:
        gen = _lz4_chunks(feed)
    if kind in ("gzip", "bzip2", "xz") and len(data) >= DECODE_APART and \
            CAN_FORK and threading.active_count() == 1:
        gen = decoded_apart(gen)
    with contextlib.closing(gen):
        for piece in gen:
            if piece:
                run.spend(len(piece))
                yield piece


def decompress(run, kind, data):
    """A whole decoded stream; raises Oversize past --max-member."""
    sink = Sink(run, run.args.max_member)
    with contextlib.closing(decoded_chunks(run, kind, data)) as gen:
        for piece in gen:
            sink.keep(piece)
    return sink.value()


class ChunkReader(io.RawIOBase):
    """A read-only file over a generator of byte pieces."""

    def __init__(self, chunks):
        self.chunks = chunks
        self.buf = b""
        self.pos = 0

    def readable(self):
        return True

    def _fill(self):
        while self.pos >= len(self.buf):
            try:
                self.buf = next(self.chunks)
            except StopIteration:
                self.buf, self.pos = b"", 0
                return False
            self.pos = 0
        return True

    def read(self, size=-1):
        # Hands out slices of the current piece without a second copy.
        if not self._fill():
            return b""
        end = len(self.buf) if size < 0 else self.pos + size
        piece = self.buf[self.pos:end]
        self.pos += len(piece)
        return piece

    def readinto(self, target):
        piece = self.read(len(target))
        target[:len(piece)] = piece
        return len(piece)

    def close(self):
        self.chunks.close()
        super().close()


# ---------------------------------------------------------------------------
# Members of one blob

def _zip_entry(run, zf, info, blob):
    """Reads one zip entry in pieces; bzip2 and lzma entries are decoded here
    with a bounded decoder because the zip reader decodes them unbounded."""
    sink = Sink(run, run.args.max_member)
    with zf.open(info) as fh:
        if info.compress_type in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
            while True:
                piece = fh.read(CHUNK)
                if not piece:
                    break
                sink.add(piece)
            return sink.value()
    # zf.open above has checked the headers, the name and the encryption flag.
    off = info.header_offset
    name_len, extra_len = struct.unpack("<HH", blob[off + 26:off + 30])
    start = off + 30 + name_len + extra_len
    raw = blob[start:start + info.compress_size]
    if info.compress_type == zipfile.ZIP_BZIP2:
        dec = bz2.BZ2Decompressor()
    else:
        psize, = struct.unpack("<H", raw[2:4])
        props = lzma._decode_filter_properties(lzma.FILTER_LZMA1,
                                               raw[4:4 + psize])
        dec = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=[props])
        raw = raw[4 + psize:]
    crc = 0
    with contextlib.closing(_stdlib_chunks(dec, Feed(raw))) as gen:
        for out in gen:
            out = out[:info.file_size - sink.size]
            crc = zlib.crc32(out, crc)
            sink.add(out)
            if sink.size >= info.file_size:
                break
    if crc != info.CRC:
        raise zipfile.BadZipFile("Bad CRC-32 for file %r" % info.filename)
    return sink.value()


def _zip_members(run, blob, label, depth):
    with zipfile.ZipFile(as_file(blob)) as zf:
        for info in zf.infolist():
            if info.is_dir():
                continue
            info.filename = zip_name(info)
            if run.tripped:
                raise GuardTripped()
            if info.file_size > run.args.max_member:
                run.warn(f"skip oversize {info.filename} "
                         f"({info.file_size} bytes)")
                continue
            try:
                data = _zip_entry(run, zf, info, blob)
            except Oversize:
                run.warn(f"skip oversize {info.filename}")
                continue
            yield Member(label, info.filename, info.file_size, depth, "zip",
                         data)


# The fields of a tar header block up to its name prefix, the magic and
# version left out.
_TAR_FIELDS = struct.Struct("100s8s8s8s12s12s8sc100s8x32s32s8s8s155s")


def _tar_number(field):
    """A header number as tarfile.nti reads it: octal digits up to the
    first NUL, blanks around them; what int takes as it stands is read
    here, anything else (base-256, junk) by nti itself."""
    try:
        return int(field.split(b"\0", 1)[0] or b"0", 8)
    except ValueError:
        return tarfile.nti(field)


def _tar_text(field, encoding, errors):
    return field.split(b"\0", 1)[0].decode(encoding, errors)


class TarHeader(tarfile.TarInfo):
    """A TarInfo whose common headers are read here in one pass: the same
    fields as tarfile's own reading gives. Tarfile itself reads any block
    that is short, sparse or has a checksum this pass does not accept (an
    end-of-archive block among them), so that its errors stay its own."""

    @classmethod
    def frombuf(cls, buf, encoding, errors):
        if (len(buf) != tarfile.BLOCKSIZE
                or buf[156:157] == tarfile.GNUTYPE_SPARSE):
            return super().frombuf(buf, encoding, errors)
        (name, mode, uid, gid, size, mtime, chksum, kind, linkname, uname,
         gname, devmajor, devminor, prefix) = _TAR_FIELDS.unpack_from(buf)
        chksum = _tar_number(chksum)
        if chksum != sum(buf) - sum(buf[148:156]) + 256:
            return super().frombuf(buf, encoding, errors)
        obj = cls()
        obj.name = _tar_text(name, encoding, errors)
        obj.mode = _tar_number(mode)
        obj.uid = _tar_number(uid)
        obj.gid = _tar_number(gid)
        obj.size = _tar_number(size)
        obj.mtime = _tar_number(mtime)
        obj.chksum = chksum
        obj.type = kind
        obj.linkname = _tar_text(linkname, encoding, errors)
        obj.uname = _tar_text(uname, encoding, errors)
        obj.gname = _tar_text(gname, encoding, errors)
        obj.devmajor = _tar_number(devmajor)
        obj.devminor = _tar_number(devminor)
        prefix = _tar_text(prefix, encoding, errors)
        if kind == tarfile.AREGTYPE and obj.name.endswith("/"):
            obj.type = tarfile.DIRTYPE
        if obj.isdir():
            obj.name = obj.name.rstrip("/")
        if prefix and obj.type not in tarfile.GNU_TYPES:
            obj.name = prefix + "/" + obj.name
        return obj


def _tar_members(run, blob, kind, name, label, depth):
    if kind == "tar":
        source, mode = contextlib.nullcontext(as_file(blob)), "r:"
    else:
        # A compressed tar is read as a stream: only the current entry is
        # ever held, and skipping an entry still charges its decoded bytes.
        source = ChunkReader(decoded_chunks(run, kind, blob))
        mode = "r|"
    with source as fileobj, tarfile.open(fileobj=fileobj, mode=mode,
                                         tarinfo=TarHeader) as tf:
        for m in tf:
            if not m.isfile():
                continue
            if run.tripped:
                raise GuardTripped()
            if m.size > run.args.max_member:
                run.warn(f"skip oversize {m.name} ({m.size} bytes)")
                continue
            fh = tf.extractfile(m)
            run.budget.hold_large(m.size)
            data = fh.read() if fh is not None else b""
            yield Member(label, m.name, m.size, depth, "tar", data)


def _ar_members(run, blob, label, depth):
    """The entries of an ar archive (System V/GNU and BSD names); the
    symbol and name tables are not members."""
    pos, names = 8, b""
    while pos + 60 <= len(blob):
        head = blob[pos:pos + 60]
        if head[58:60] != b"`\n":
            raise ValueError(f"bad ar header at offset {pos}")
        raw, size = head[:16].rstrip(b" "), int(head[48:58])
        start, pos = pos + 60, pos + 60 + size + (size & 1)
        data = blob[start:start + size]
        if raw.startswith(b"#1/"):  # BSD: the name leads the data
            n = int(raw[3:])
            raw, data = data[:n].rstrip(b"\0"), data[n:]
        elif raw == b"//":
            names = data
            continue
        elif raw in (b"/", b"/SYM64/", b"__.SYMDEF", b"__.SYMDEF SORTED"):
            continue
        elif raw.startswith(b"/") and raw[1:].isdigit():
            at = int(raw[1:])
            raw = names[at:names.find(b"\n", at)]
        name = raw.rstrip(b"/").decode("utf-8", "surrogateescape")
        if run.tripped:
            raise GuardTripped()
        if len(data) > run.args.max_member:
            run.warn(f"skip oversize {name} ({len(data)} bytes)")
            continue
        yield Member(label, name, len(data), depth, "ar", data)


def _stream_members(run, blob, kind, name, label, depth):
    inner_name = name
    low = name.lower()
    for suffix in STREAM_SUFFIXES:
        if low.endswith(suffix):
            inner_name = name[:-len(suffix)]
            break
    if not inner_name:
        inner_name = "data"
    try:
        inner = decompress(run, kind, blob)
    except Oversize:
        run.warn(f"skip oversize {inner_name}")
        return
    if sniff(inner, inner_name) == "tar" or \
            inner_name.lower().endswith(".tar"):
        yield from members_of(run, inner, inner_name, label, depth)
        return
    yield Member(label, inner_name, len(inner), depth, kind, inner)


def _parse_7z_listing(text):
    """(path, size) of the file entries in a `7z l -slt -ba` listing, in
    order: each path exactly as listed (spaces kept), the size None when
    the listing gives none."""
    entries = []
    entry = None
    for line in text.split("\n") + ["Path = "]:
        line = line[:-1] if line.endswith("\r") else line
        if line.startswith("Path = "):
            if entry is not None and not entry[2] and \
                    not entry[0].endswith("/"):
                entries.append(tuple(entry[:2]))
            entry = [line[len("Path = "):], None, False]
        elif entry is None:
            continue
        elif line.startswith("Size = ") and line[7:].isdigit():
            entry[1] = int(line[7:])
        elif line.startswith("Folder = +"):
            entry[2] = True
        elif line.startswith("Attributes = "):
            for token in line[len("Attributes = "):].split(" "):
                if ("D" in token and token.isalpha()) or \
                        (len(token) == 10 and token.startswith("d")):
                    entry[2] = True
    return entries


class Pieces:
    """A stream of byte pieces read by counts."""

    def __init__(self, chunks):
        self.chunks = chunks
        self.buf = b""

    def take(self, n):
        """Yields the next n bytes in pieces (fewer at the stream's end);
        n None takes the rest."""
        while n is None or n > 0:
            if not self.buf:
                self.buf = next(self.chunks, b"")
                if not self.buf:
                    return
            cut = len(self.buf) if n is None else n
            piece, self.buf = self.buf[:cut], self.buf[cut:]
            if n is not None:
                n -= len(piece)
            yield piece


@contextlib.contextmanager
def spilled(blob, filename):
    """Writes blob to a new file `filename` in a fresh private (0700)
    temporary directory for a program that reads archives only from files;
    yields the file's path. The directory and all in it go afterwards."""
    tmp = tempfile.mkdtemp(prefix="cseek-")
    try:
        path = os.path.join(tmp, filename)
        with open(path, "xb") as fh:
            fh.write(blob)
        yield path
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def _sevenz_members(run, blob, name, label, depth):
    """The members through 7z: one call writes every file entry's content,
    in listing order, to its output, which is cut by the listed sizes, so
    that no member is looked up again by its name (which the listing may
    not give exactly: 7z shows a line feed in a name as "_")."""
    tool = find_tool("7z")
    if tool is None:
        run.fail("7z tool not found (needed for 7z/rar)")
        return
    with spilled(blob, "a" + (ext_of(name) or ".7z")) as archive:
        rc, out, err = _run_listing([tool, "l", "-slt", "-ba", "--",
                                     archive])
        if rc != 0:
            raise RuntimeError("7z list failed: " +
                               err.decode(errors="replace")[:160])
        entries = _parse_7z_listing(out.decode("utf-8", "surrogateescape"))
        unsized = [n for n, size in entries if size is None]
        if unsized:
            raise RuntimeError(f"7z listed no size for {unsized[0]}")
        with Tool([tool, "e", "-so", "--", archive]) as t:
            stream = Pieces(t.chunks())
            for n, size in entries:
                if run.tripped:
                    raise GuardTripped()
                sink = Sink(run, run.args.max_member)
                got, over = 0, size > run.args.max_member
                for piece in stream.take(size):
                    got += len(piece)
                    if over:
                        run.spend(len(piece))
                        continue
                    try:
                        sink.add(piece)
                    except Oversize:
                        over = True
                if over:
                    run.warn(f"skip oversize {n} ({size} bytes)")
                    continue
                if got != size:
                    run.fail(f"7z gave {got} of the {size} bytes of {n}")
                data = sink.value()
                yield Member(label, n, len(data), depth, "7z", data)
            more = sum(len(piece) for piece in stream.take(None))
            rc, err = t.finish()
        if more:
            run.fail(f"7z gave {more} bytes more than its listing holds")
        if rc != 0:
            run.fail(f"7z extract failed: "
                     f"{err.decode(errors='replace')[:160]}")


def _morvy_members(run, blob, label, depth):
    tool = find_morvy()
    if tool is None:
        run.fail("morvy-bin not found (set MORVY_BIN)")
        return
    lib_dir = os.path.dirname(tool)
    env = tool_env(None if open_to_others(lib_dir) else lib_dir)
    with spilled(blob, "a.morvy") as archive:
        rc, out, err = _run_listing([tool, "-l", archive], env=env)
        if rc != 0:
            excerpt = (err + out).decode(errors="replace")[:200]
            run.fail("morvy list failed: " + excerpt)
            return
        outdir = os.path.join(os.path.dirname(archive), "out")
        rc, out, err = _run_listing([tool, "-d", "-y", archive, outdir],
                                    env=env)
        if rc != 0:
            excerpt = (err + out).decode(errors="replace")[:200]
            run.fail("morvy extract failed: " + excerpt)
            return
        for dirpath, dirnames, filenames in os.walk(outdir):
            dirnames.sort()
            for fname in sorted(filenames):
                full = os.path.join(dirpath, fname)
                if os.path.islink(full) or not os.path.isfile(full):
                    continue
                rel = os.path.relpath(full, outdir).replace(os.sep, "/")
                if run.tripped:
                    raise GuardTripped()
                if os.path.getsize(full) > run.args.max_member:
                    run.warn(f"skip oversize {rel}")
                    continue
                run.budget.hold_large(os.path.getsize(full))
                with open(full, "rb") as fh:
                    data = fh.read(run.args.max_member + 1)
                if len(data) > run.args.max_member:
                    run.warn(f"skip oversize {rel}")
                    continue
                run.spend(len(data))
                yield Member(label, rel, len(data), depth, "morvy", data)


def _members(run, blob, name, label, depth):
    kind = sniff(blob, name)
    if kind is None:
        yield Member(label, name, len(blob), depth, "file", blob)
    elif kind == "zip":
        yield from _zip_members(run, blob, label, depth)
    elif kind == "ar":
        yield from _ar_members(run, blob, label, depth)
    elif kind == "tar" or (kind in ("gzip", "bzip2", "xz", "zstd", "lz4")
                           and is_tar_name(name)):
        yield from _tar_members(run, blob, kind, name, label, depth)
    elif kind in ("gzip", "bzip2", "xz", "zstd", "lz4"):
        yield from _stream_members(run, blob, kind, name, label, depth)
    elif kind in ("7z", "rar"):
        yield from _sevenz_members(run, blob, name, label, depth)
    else:
        yield from _morvy_members(run, blob, label, depth)


def members_of(run, blob, name, label, depth):
    """Members of one blob; a failure ends the blob with an "error" member."""
    try:
        yield from _members(run, blob, name, label, depth)
    except GuardTripped:
        raise
    except Exception as e:  # any reader, decoder or tool failure
        run.fail(f"{label}: {type(e).__name__}: {e}")
        yield Member(label, name, len(blob), depth, "error", b"", str(e))


def walk_archive(run, blob, name, label, depth):
    args = run.args
    gen = members_of(run, blob, name, label, depth)
    try:
        while True:
            try:
                m = next(gen)
            except StopIteration:
                return
            except GuardTripped:
                # The member being read when the budget ran out counts as
                # produced, as one read whole before the guard would.
                run.stats["members"] += 1
                run.warn(GUARD_WARNING)
                return
            run.stats["members"] += 1
            run.stats["bytes"] += len(m.data)
            if run.budget.produced(len(m.data)):
                run.warn(GUARD_WARNING)
                return
            PROGRESS.tick(run.budget)
            yield m
            if (not args.no_nested and m.depth < args.max_depth
                    and is_archive_name(m.path) and m.data):
                yield from walk_archive(run, m.data, m.path,
                                        f"{label}!{m.path}", depth + 1)
    finally:
        gen.close()


# ---------------------------------------------------------------------------
# Matching

LEADING_FLAGS = re.compile(r"^\(\?[aiLmsux]+\)")
# Constructs that look beyond one line, or that never give back what they
# took (atomic groups, possessive repeats: one that swallows a line end
# cannot retreat to the line's own end), and inline flag groups (one can
# turn multi-line matching off), where a whole-text scan could miss a line's
# match; such patterns are matched line by line only.
CROSS_LINE = re.compile(r"\\[AZz]|\(\?[=!<(>aiLmsux-]|[*+?}]\+")
# The line breaks besides "\n" that Python's line splitting knows; "\r\n"
# and "\r" are handled apart.
RARE_BREAKS = re.compile("[\x0b\x0c\x1c\x1d\x1e\x85\u2028\u2029]")


class Matcher:
    def __init__(self, regex, literal_bytes):
        self.regex = regex
        # An ASCII literal, matched case-sensitively in a UTF-8 text: a
        # member whose bytes lack it cannot match, so it need not be decoded.
        self.literal_bytes = literal_bytes
        self.whole = None
        if not CROSS_LINE.search(regex.pattern):
            self.whole = re.compile(regex.pattern, regex.flags | re.MULTILINE)


def compile_pattern(args, text):
    if not text:
        return None
    flags = re.IGNORECASE if args.ignore_case else 0
    literal_bytes = None
    if args.construct or args.regex:
        if args.whole_word:
            lead = LEADING_FLAGS.match(text)
            head = lead.group(0) if lead else ""
            text = head + r"\b(?:" + text[len(head):] + r")\b"
    else:
        if not args.ignore_case and text.isascii() and \
                codecs.lookup(args.encoding).name == "utf-8":
            literal_bytes = text.encode("ascii")
        text = re.escape(text)
        if args.whole_word:
            text = r"\b" + text + r"\b"
    return Matcher(re.compile(text, flags), literal_bytes)


def member_passes_filters(args, m):
    if args.name_glob and not fnmatch.fnmatch(m.path, args.name_glob):
        return False
    if args.ext:
        low = m.path.lower()
        if not any(low.endswith(e.lower() if e.startswith(".")
                                else "." + e.lower()) for e in args.ext):
            return False
    if m.size < args.min_size:
        return False
    if args.max_size and m.size > args.max_size:
        return False
    return True


def one_break(text):
    """text with every line break that Python's line splitting knows
    written as "\n", so that its lines are the pieces between line feeds
    (a final empty piece is no line)."""
    if "\r" in text:
        text = text.replace("\r\n", "\n").replace("\r", "\n")
    if RARE_BREAKS.search(text):
        text = RARE_BREAKS.sub("\n", text)
    return text


def _every_line(text):
    """(index, start, end) of each line of text (as one_break leaves it)."""
    start, idx, size = 0, 0, len(text)
    while start < size:
        end = text.find("\n", start)
        if end < 0:
            end = size
        yield idx, start, end
        start, idx = end + 1, idx + 1


def _picked_lines(whole, text):
    """(index, start, end) of the lines of text in which a match of `whole`
    (the pattern with multi-line anchors, over the whole text) starts. Every
    line that holds a line-by-line match is among them."""
    idx = scanned = 0
    found = whole.search(text)
    while found is not None:
        start = found.start()
        idx += text.count("\n", scanned, start)
        head = text.rfind("\n", 0, start) + 1
        end = text.find("\n", start)
        if end < 0:
            end = len(text)
        if head == end == len(text):
            return  # the empty piece after the last line feed
        yield idx, head, end
        idx += 1
        scanned = end + 1
        found = whole.search(text, scanned) if scanned <= len(text) else None


def _around(text, start, end, ctx):
    """The ctx lines before and after the line text[start:end], each with
    surrounding white space removed, joined by " | "."""
    lo = start
    for _ in range(ctx):
        if lo == 0:
            break
        lo = text.rfind("\n", 0, lo - 1) + 1
    hi = end
    for _ in range(ctx):
        if hi >= len(text) - 1:
            break
        nxt = text.find("\n", hi + 1)
        hi = len(text) if nxt < 0 else nxt
    lines = text[lo:hi].split("\n")
    return " | ".join(s.strip() for s in lines)


# Python's regular expressions cannot be stopped once they run, and a
# pattern such as (a+)+$ takes for ever on some lines. In a worker process
# every piece of matching has a time limit (LINE_SECONDS, and one more for
# each LINE_RATE characters of its text), after which a timer ends the
# worker; the parent reads in the worker's Pace where it was, and has the
# input searched again by a new worker that passes over that line (with a
# warning, as the console's engine gives for a line its matcher gives up on)
# or, for the pass over a member's whole text, that matches the member line
# by line.
LINE_SECONDS = 0.5
LINE_RATE = 16 << 20
# After this many such lines in one member, its later lines are passed over
# too.
SLOW_LINES = 3
PLACE_SIZE = 40  # a worker's Pace (three numbers) and own Budget counters
WHOLE_TEXT = -1  # place of the pass over a whole text
NAME = -2        # place of the match against the member path


class Pace:
    """The pieces of matching that one input's search passes over, and (in
    a worker, with `place`) the timer on each piece and where the piece
    being matched is: the input, the member's ordinal in the input's walk
    and the line index (or WHOLE_TEXT, NAME), in shared memory that the
    parent reads once a timer has ended the worker. Where processes cannot
    be forked, the matching runs in the process of an Apart, whose `watch`
    is told instead, and the parent ends it."""

    def __init__(self, place=None, watch=None):
        self.place = place
        self.watch = watch
        self.slow = {}  # member ordinal -> places passed over
        self.seq = self.ordinal = -1

    def start(self, seq, slow):
        self.seq, self.slow = seq, slow

    def member(self, ordinal):
        self.ordinal = ordinal

    def whole_text(self):
        """Whether the member's text may be passed over whole: not once
        such a pass has run too long in this member or one before it."""
        return not any(WHOLE_TEXT in places and ordinal <= self.ordinal
                       for ordinal, places in self.slow.items())

    def arm(self, at, length, run, where):
        """False, with a warning, for a piece to pass over; else arms the
        piece's timer."""
        slow = self.slow.get(self.ordinal, ())
        lines = [i for i in slow if i >= 0]
        if at in slow or (len(lines) >= SLOW_LINES and at > max(lines)):
            if at == NAME:
                run.warn(f"{where}: pattern too complex for this name, "
                         f"skipped")
            elif at in slow:
                later = "; its later lines too" \
                    if len(lines) >= SLOW_LINES and at == max(lines) else ""
                run.warn(f"{where}:{at + 1}: pattern too complex for this "
                         f"line, skipped{later}")
            return False
        seconds = LINE_SECONDS + length / LINE_RATE
        if self.place is not None:
            struct.pack_into("<qqq", self.place, 0, self.seq, self.ordinal,
                             at)
            signal.setitimer(signal.ITIMER_REAL, seconds)
        elif self.watch is not None:
            self.watch.arm((self.seq, self.ordinal, at), seconds)
        return True

    def done(self):
        if self.place is not None:
            signal.setitimer(signal.ITIMER_REAL, 0)
        elif self.watch is not None:
            self.watch.done()


def _member_apart(watch, args, matcher, m, ordinal, slow):
    """search_member in the process of an Apart: (hits, warnings)."""
    run = Run(args, pace=Pace(watch=watch))
    run.pace.start(-1, slow)
    run.pace.member(ordinal)
    return search_member(run, matcher, m), run.errors


def match_member(run, matcher, m):
    """search_member of m, the run's Pace at its ordinal; with the run's
    Apart (`run.apart`), in its process, a piece that runs over passed over
    and the member searched again."""
    if run.apart is None or matcher is None:
        return search_member(run, matcher, m)
    pace = run.pace
    while True:
        done, value = run.apart.call(_member_apart, run.args_apart, matcher,
                                     m, pace.ordinal, pace.slow)
        if done:
            hits, warnings = value
            run.errors.extend(warnings)
            return hits
        pace.slow.setdefault(pace.ordinal, set()).add(value[2])


def search_member(run, matcher, m):
    args, pace = run.args, run.pace
    hits = []
    if not member_passes_filters(args, m) or matcher is None:
        return hits
    regex = matcher.regex
    limit = args.max_results
    where = f"{m.archive}!{m.path}"
    if args.mode in ("name", "both") and \
            pace.arm(NAME, len(m.path), run, where):
        try:
            found = regex.search(m.path)
        finally:
            pace.done()
        if found:
            hits.append(Hit(archive=m.archive, member=m.path, depth=m.depth,
                            line=0, column=found.start() + 1,
                            match=found.group(0), context=m.path,
                            kind="name"))
    if args.mode not in ("content", "both") or not m.data:
        return hits
    if not args.no_nested and is_archive_name(m.path):
        return hits
    data = m.data
    if not args.binary and b"\x00" in data[:8192]:
        return hits
    if matcher.literal_bytes is not None and matcher.literal_bytes not in data:
        return hits
    text = one_break(data.decode(args.encoding, "replace"))
    whole = matcher.whole if pace.whole_text() else None
    # The pass over the whole text, and the lines it picks, go under one
    # timer; line by line, each line has its own.
    if whole is not None:
        pace.arm(WHOLE_TEXT, len(text), run, where)
    try:
        lines = _every_line(text) if whole is None else \
            _picked_lines(whole, text)
        ctx = args.context
        for idx, start, end in lines:
            if len(hits) >= limit:
                break
            line = text[start:end]
            if whole is None and not pace.arm(idx, len(line), run, where):
                continue
            for found in regex.finditer(line):
                if len(hits) >= limit:
                    break
                if ctx > 0:
                    context = _around(text, start, end, ctx)[:500]
                else:
                    context = line.strip()[:300]
                hits.append(Hit(archive=m.archive, member=m.path,
                                depth=m.depth, line=idx + 1,
                                column=found.start() + 1,
                                match=found.group(0)[:200], context=context,
                                kind="content"))
    finally:
        pace.done()
    return hits


# ---------------------------------------------------------------------------
# Extraction

DRIVE = re.compile(r"^[A-Za-z]:")


def safe_join(directory, member):
    base = os.path.abspath(directory)
    refused = Refused(member)
    # Drive-qualified names are refused everywhere, not only where the
    # platform itself would read them as drives.
    if DRIVE.match(member):
        raise refused
    target = os.path.abspath(os.path.normpath(os.path.join(base, member)))
    prefix = base if base.endswith(os.sep) else base + os.sep
    if target != base and not target.startswith(prefix):
        raise refused
    return target


O_NOFOLLOW = getattr(os, "O_NOFOLLOW", 0)
O_BINARY = getattr(os, "O_BINARY", 0)
# Where files can be opened relative to an open directory, every element
# below DIR is opened in turn without following a link; elsewhere each is
# checked with lstat before it is used.
OPEN_AT = {os.open, os.mkdir, os.unlink} <= os.supports_dir_fd


class ExtractDir:
    """The --extract directory, created where missing and opened once: every
    member is written relative to this handle (where OPEN_AT; elsewhere by
    its path), so that the directory cannot be swapped under the run."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        os.makedirs(self.path, exist_ok=True)
        self.fd = os.open(self.path, os.O_RDONLY | os.O_DIRECTORY) \
            if OPEN_AT else None
        # The mode a new file gets, given to a file that replaces another.
        umask = os.umask(0o022)
        os.umask(umask)
        self.mode = 0o666 & ~umask

    def close(self):
        if self.fd is not None:
            os.close(self.fd)


@contextlib.contextmanager
def directory_below(top, parts, member):
    """Creates (where missing) and opens the directories `parts`, one below
    the other, under the ExtractDir top, refusing any that is a link.
    Yields what names the innermost: an open directory where OPEN_AT, else
    its path."""
    refused = Refused(member)
    if not OPEN_AT:
        path = top.path
        for part in parts:
            path = os.path.join(path, part)
            if os.path.islink(path):
                raise refused
            if not os.path.isdir(path):
                os.mkdir(path)
        yield path
        return
    fd = os.dup(top.fd)
    try:
        for part in parts:
            try:
                os.mkdir(part, dir_fd=fd)
            except FileExistsError:
                pass
            try:
                inner = os.open(part, os.O_RDONLY | os.O_DIRECTORY |
                                O_NOFOLLOW, dir_fd=fd)
            except OSError:
                # A link gives ELOOP or ENOTDIR; a file in the way, ENOTDIR.
                if stat.S_ISLNK(os.stat(part, dir_fd=fd,
                                        follow_symlinks=False).st_mode):
                    raise refused from None
                raise
            os.close(fd)
            fd = inner
        yield fd
    finally:
        os.close(fd)


def _in(where, name):
    """Arguments naming name in what directory_below yielded."""
    if OPEN_AT:
        return (name,), {"dir_fd": where}
    return (os.path.join(where, name),), {}


def open_in(where, name, flags, member, mode=0o666):
    """Opens name, never through a link, in what directory_below yielded."""
    refused = Refused(member)
    if not OPEN_AT:
        if os.path.islink(os.path.join(where, name)):
            raise refused
        return os.open(os.path.join(where, name), flags, mode)
    try:
        return os.open(name, flags | O_NOFOLLOW, mode, dir_fd=where)
    except OSError as e:
        if e.errno == errno.ELOOP:
            raise refused from None
        raise


def remove_in(where, name):
    args, kw = _in(where, name)
    os.unlink(*args, **kw)


def write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view[:CHUNK]):]


def replace_in(top, where, name, data, member):
    """Writes data to a new file beside name and renames it over name, so
    that whatever stood there (a file, a hard link to one elsewhere, a FIFO,
    a device) is never opened for writing: it is only unlinked. A link
    there is refused; so is a directory."""
    args, kw = _in(where, name)
    try:
        st = os.stat(*args, **kw, follow_symlinks=False)
    except FileNotFoundError:
        st = None
    if st is not None and stat.S_ISLNK(st.st_mode):
        raise Refused(member)
    if st is not None and stat.S_ISDIR(st.st_mode):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR),
                                name)
    while True:
        tmp = ".cseek-%s.tmp" % os.urandom(6).hex()
        try:
            fd = open_in(where, tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL |
                         O_BINARY, member, 0o600)
            break
        except FileExistsError:
            continue
    try:
        try:
            write_all(fd, data)
            if hasattr(os, "fchmod"):
                os.fchmod(fd, top.mode)
        finally:
            os.close(fd)
        if OPEN_AT:
            os.replace(tmp, name, src_dir_fd=where, dst_dir_fd=where)
        else:
            os.replace(os.path.join(where, tmp), os.path.join(where, name))
    except BaseException:
        remove_in(where, tmp)
        raise


def write_member(args, run, m):
    """Writes m under --extract (run.extract, an ExtractDir); returns the
    target, or None (warned). Without --overwrite an existing name is left
    alone; with it, it is replaced (replace_in). A file whose data cannot
    be written whole is removed again."""
    top = run.extract
    try:
        target = safe_join(top.path, m.path)
        parts = os.path.relpath(target, top.path).split(os.sep)
        with directory_below(top, parts[:-1], m.path) as where:
            try:
                if args.overwrite:
                    replace_in(top, where, parts[-1], m.data, m.path)
                    return target
                fd = open_in(where, parts[-1], os.O_WRONLY | os.O_CREAT |
                             os.O_EXCL | O_BINARY, m.path)
            except FileExistsError:
                run.warn(f"exists, skipped (use --overwrite): {target}")
                return None
            except OSError as e:
                run.fail(f"cannot write {target}: {e.strerror or e}")
                return None
            try:
                try:
                    write_all(fd, m.data)
                finally:
                    os.close(fd)
            except OSError as e:
                remove_in(where, parts[-1])
                run.fail(f"cannot write {target}: {e.strerror or e}; "
                         f"the partial file was removed")
                return None
        return target
    except ValueError as e:  # Refused (or a name no file can have): warned
        run.warn(str(e))
        return None
    except OSError as e:
        run.fail(str(e))
        return None


# ---------------------------------------------------------------------------
# Inputs

# One input file: its path, and whether it was named on the command line;
# for a file a directory walk found, its (device, inode) as the walk saw
# it, which the file opened later must still have.
Input = collections.namedtuple("Input", ("path", "named", "seen"),
                               defaults=(None,))

try:
    PATH_MAX = os.pathconf("/", "PC_PATH_MAX")
except (AttributeError, OSError, ValueError):
    PATH_MAX = 4096


def iter_inputs(run, paths):
    """The Inputs: each named file, and the archive-named files of each
    named directory's walk (walk_tree). A directory that cannot be listed
    is warned about and the walk goes on."""
    for path in paths:
        if os.path.isdir(path):
            yield from walk_tree(run, path)
        else:
            yield Input(path, True)


def walk_tree(run, top):
    """The archive-named regular files below the directory top: top-down,
    directories in the order the file system lists them, the files of each
    in name order. Where OPEN_AT, each directory is held open while it is
    walked, and its entries are looked at and opened relative to it without
    following a link, so that a directory swapped for a link meanwhile
    leads nowhere outside the tree: a link met on the way is passed over
    with a warning."""
    if not OPEN_AT:
        for dirpath, _dirnames, filenames in os.walk(
                top, onerror=lambda e: run.fail(f"{e.filename}: "
                                                f"{e.strerror}")):
            for fname in sorted(filenames):
                if is_archive_name(fname):
                    yield Input(os.path.join(dirpath, fname), False)
        return
    try:
        fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    except OSError as e:
        run.fail(f"{top}: {e.strerror}")
        return
    yield from _walk_at(run, fd, top)


def _walk_at(run, fd, path):
    """walk_tree below the open directory fd (named path), which it
    closes."""
    try:
        with os.scandir(fd) as listing:
            entries = list(listing)
    except OSError as e:
        os.close(fd)
        run.fail(f"{path}: {e.strerror}")
        return
    try:
        files, dirs = [], []
        for entry in entries:
            try:
                st = entry.stat(follow_symlinks=False)
            except OSError:
                continue  # gone since the listing
            if stat.S_ISDIR(st.st_mode):
                dirs.append(entry.name)
            elif is_archive_name(entry.name):
                files.append((entry.name, st))
        for name, st in sorted(files):
            full = os.path.join(path, name)
            if stat.S_ISLNK(st.st_mode):
                run.warn(f"{full}: a link, not followed")
            else:
                yield Input(full, False, (st.st_dev, st.st_ino))
        for name in dirs:
            full = os.path.join(path, name)
            if len(os.fsencode(full)) >= PATH_MAX:
                run.fail(f"{full}: {os.strerror(errno.ENAMETOOLONG)}")
                continue
            try:
                inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY |
                                O_NOFOLLOW, dir_fd=fd)
            except OSError as e:
                if e.errno in (errno.ELOOP, errno.ENOTDIR):
                    run.warn(f"{full}: a link, not followed")
                else:
                    run.fail(f"{full}: {e.strerror}")
                continue
            yield from _walk_at(run, inner, full)
    finally:
        os.close(fd)


# Formats whose readers take a file: an input file of one of these is read
# where it lies (InputFile), in pieces, and never held whole.
READ_IN_PLACE = ("zip", "tar", "gzip", "bzip2", "xz", "zstd", "lz4")


def read_input(run, inp):
    """The content of the input file (an InputFile for the formats of
    READ_IN_PLACE), or None when it cannot be read (warned, counted), is no
    regular file (warned, skipped) or is a file that is no archive and
    larger than --max-member (warned, skipped, as such a member of an
    archive is). The file is opened without blocking and checked once
    open, so that a FIFO or a device never stalls or floods the run; it is
    read in pieces, a file that is no archive no further than the cap."""
    path = inp.path
    # A file the walk found is opened without following a link, and must
    # be the one the walk saw: not one that a swapped directory leads to.
    follow = 0 if inp.seen is None else O_NOFOLLOW
    try:
        fd = os.open(path, os.O_RDONLY | O_BINARY | follow |
                     getattr(os, "O_NONBLOCK", 0))
    except OSError as e:
        if follow and e.errno == errno.ELOOP:
            run.warn(f"{path}: a link, not followed")
            return None
        run.stats["archives"] += 1
        run.fail(str(e))
        return None
    with os.fdopen(fd, "rb", buffering=0) as fh:
        st = os.fstat(fd)
        if inp.seen is not None and inp.seen != (st.st_dev, st.st_ino):
            run.warn(f"{path}: changed since the walk found it (a link put "
                     f"in its way?), not read")
            return None
        if not stat.S_ISREG(st.st_mode):
            # Named outright it is an input that could not be searched;
            # found by a walk, it is no file to search.
            (run.fail if inp.named else run.warn)(
                f"{path}: not a regular file, skipped")
            return None
        run.stats["archives"] += 1
        try:
            head = fh.read(IN_CHUNK)
            limit = None
            kind = sniff(head, os.path.basename(path))
            if kind in READ_IN_PLACE:
                return InputFile(os.fdopen(os.dup(fd), "rb", IN_CHUNK),
                                 st.st_size)
            if kind is None:
                limit = run.args.max_member
                if st.st_size > limit:
                    run.warn(f"skip oversize {path} ({st.st_size} bytes)")
                    return None
            run.budget.hold_large(st.st_size)
            # One read of the size the file has gives the content without a
            # second copy; a file that grows meanwhile is read on to its end.
            fh.seek(0)
            data = fh.read(st.st_size)
            while True:
                more = fh.read(CHUNK)
                if not more:
                    break
                data += more
                if limit is not None and len(data) > limit:
                    run.warn(f"skip oversize {path} ({len(data)} bytes)")
                    return None
            return data
        except OSError as e:
            run.fail(str(e))
            return None


@contextlib.contextmanager
def input_walk(run, inp):
    """A context giving the walk of the input file and closing it (and the
    file) on leaving, so that an abandoned walk lets go of its archives at
    once; the walk is empty when the file cannot be read."""
    blob = read_input(run, inp)
    if blob is None:
        yield ()
        return
    walk = walk_archive(run, blob, os.path.basename(inp.path), inp.path, 0)
    try:
        yield walk
    finally:
        walk.close()
        if isinstance(blob, InputFile):
            blob.close()


def search_input(run, matcher, inp, hits, limit=None):
    """Searches the input file, adding its hits to hits; its walk is
    abandoned as soon as hits holds `limit` (--max-results when None) or
    more. For extract the
    search picks members: each one with a hit adds its ordinal in the walk
    to hits, and the walk goes to its end."""
    picking = run.args.command == "extract"
    with input_walk(run, inp) as walk:
        for ordinal, m in enumerate(walk):
            run.pace.member(ordinal)
            found = match_member(run, matcher, m)
            if picking:
                if found:
                    hits.append(ordinal)
                continue
            hits.extend(found)
            if len(hits) >= (run.args.max_results if limit is None
                             else limit):
                break


def process(args, matcher, paths):
    """The run: (Run, members listed, hits). Matching runs in worker
    processes where they can be forked (search_in_workers); extract with a
    pattern then writes the members that search picked."""
    if args.command == "search" and CAN_FORK:
        run, _, hits = search_in_workers(args, matcher, paths)
        return run, [], hits[:args.max_results]
    picked = None
    if args.command == "extract" and matcher is not None and CAN_FORK:
        run, items, picked = search_in_workers(args, matcher, paths)
    else:
        run = Run(args)
        if not CAN_FORK and matcher is not None:
            run.apart = Apart()
            run.args_apart = argparse.Namespace(**{
                k: v for k, v in vars(args).items() if k != "subparser"})
    members = []
    hits = []
    if args.command == "extract":
        try:
            run.extract = ExtractDir(args.extract)
        except OSError as e:
            run.fail(f"{args.extract}: {e.strerror or e}")
            return run, members, hits
    try:
        if picked is None:
            _process(run, matcher, paths, members, hits)
        else:
            _extract_picked(run, items, set(picked), hits)
    finally:
        if args.command == "extract":
            run.extract.close()
        if run.apart is not None:
            run.apart.stop()
    return run, members, hits[:args.max_results]


def _extract_hit(m, target):
    return Hit(archive=m.archive, member=m.path, depth=m.depth, line=0,
               column=0, match="extracted", context=target, kind="extract")


def _extract_picked(run, items, picked, hits):
    """Writes the members that the search picked, (input number, ordinal)
    pairs, walking those inputs again. What reading them says was said by
    the search already."""
    again = Run(run.args)
    for seq, (_, inp) in enumerate(items):
        if not any(s == seq for s, _ in picked):
            continue
        with input_walk(again, inp) as walk:
            for ordinal, m in enumerate(walk):
                if (seq, ordinal) not in picked or m.kind == "error":
                    continue
                target = write_member(run.args, run, m)
                if target is not None:
                    hits.append(_extract_hit(m, target))


def _process(run, matcher, paths, members, hits):
    """The list and extract commands (and search where processes cannot be
    forked) over every input."""
    for seq, inp in enumerate(PROGRESS.inputs_of(run, paths)):
        run.pace.start(seq, {})
        _process_input(run, matcher, inp, members, hits)
        PROGRESS.input_done(run.budget)
        if run.args.command == "search":
            PROGRESS.hits(hits)


def _process_input(run, matcher, inp, members, hits):
    args = run.args
    if args.command == "search":
        search_input(run, matcher, inp, hits)
        return
    with input_walk(run, inp) as walk:
        for ordinal, m in enumerate(walk):
            run.pace.member(ordinal)
            if args.command == "list":
                if m.kind == "file" and m.depth == 0:
                    run.fail(f"{inp.path}: not an archive")
                members.append(Member(m.archive, m.path, m.size,
                                      m.depth, m.kind))
            else:
                if matcher is not None and \
                        not match_member(run, matcher, m):
                    continue
                if m.kind == "error":
                    continue
                target = write_member(args, run, m)
                if target is not None:
                    hits.append(_extract_hit(m, target))


# ---------------------------------------------------------------------------
# Searching several inputs at once, in worker processes

MAX_WORKERS = 256
CAN_FORK = hasattr(os, "fork")


_threads_warned = []  # holds True once a bad TORVANE_THREADS was reported


PR_SET_PDEATHSIG = 1  # linux/prctl.h


def end_with_parent(parent):
    """Has the system send this process SIGTERM when its parent, the
    process `parent`, ends (Linux; elsewhere the parent's end is seen as
    the end of what it sends), and sends it now when the parent has ended
    already."""
    if not sys.platform.startswith("linux"):
        return
    try:
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(PR_SET_PDEATHSIG, int(signal.SIGTERM), 0, 0, 0)
    except (ImportError, OSError, AttributeError):
        return
    if os.getppid() != parent:
        os.kill(os.getpid(), signal.SIGTERM)


def search_workers():
    """How many worker processes a search may use, by the rule the console
    follows: TORVANE_THREADS when it is a whole number in ASCII digits from
    1 to MAX_WORKERS, else the number of processors; any other value that
    is set is reported on standard error, once."""
    default = min(os.cpu_count() or 1, MAX_WORKERS)
    value = os.environ.get("TORVANE_THREADS", "")
    if not value:
        return default
    if re.fullmatch(r"[0-9]+", value, re.ASCII) and \
            len(value.lstrip("0")) <= 3 and 1 <= int(value) <= MAX_WORKERS:
        return int(value)
    if not _threads_warned:
        _threads_warned.append(True)
        print('warning: TORVANE_THREADS="%s" is not a whole number from 1 to '
              '%d; using %d thread(s)' % (value[:40], MAX_WORKERS, default),
              file=sys.stderr)
    return default


def listed_inputs(run, paths):
    """The input files as iter_inputs gives them, each with the warnings
    the walk gave just before it, and the warnings given after the last.
    A failure of the walk marks `run` failed; its warnings stay out of it."""
    items = []
    for inp in iter_inputs(run, paths):
        items.append((run.errors, inp))
        run.errors = []
    trailing, run.errors = run.errors, []
    return items, trailing


def _worker_loop(conn, args, matcher, tmp, budget, place, parent, ends):
    """A worker process: searches each input it is sent, (number, Input,
    the places its Pace passes over), in a run of its own and sends back
    what _search_alone gives, until it is sent None. Its temporary files go
    into tmp, which the parent removes, so that it may be stopped at any
    moment; its Pace's timer ends it (SIGALRM) when matching runs too
    long. It closes `ends`, the parent's ends of its own pipe and of the
    other workers', and ends when the parent process `parent` does (end of
    input on the pipe, or SIGTERM where the system sends one), removing tmp
    itself, since the parent may not be there to."""
    for end in ends:
        end.close()
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGALRM, signal.SIG_DFL)
    signal.signal(signal.SIGTERM, _exit_on_sigterm)
    end_with_parent(parent)
    tempfile.tempdir = tmp
    pace = Pace(place)
    budget.place = place
    try:
        while True:
            try:
                job = conn.recv()
            except EOFError:  # the parent has gone
                return
            if job is None:
                return
            try:
                conn.send(_search_alone(args, matcher, budget, pace, *job))
            except Exception:  # searched again by the parent, which reports it
                conn.send(None)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def _exit_on_sigterm(signum, frame):
    raise SystemExit(128 + signum)


def _search_alone(args, matcher, budget, pace, seq, inp, slow, limit):
    """One input searched in a run of its own that shares `budget`, to
    `limit` hits (search_input)."""
    pace.start(seq, slow)
    budget.start_input()
    run = Run(args, budget, pace)
    hits = []
    try:
        _search_numbered(run, matcher, seq, inp, hits, limit)
    finally:
        budget.let_go_large()
    return run.stats, run.errors, run.failed, hits


def _search_numbered(run, matcher, seq, inp, hits, limit=None):
    """search_input of input number seq; the members extract picks are
    given as (seq, ordinal)."""
    if run.args.command != "extract":
        search_input(run, matcher, inp, hits, limit)
        return
    ordinals = []
    search_input(run, matcher, inp, ordinals)
    hits.extend((seq, ordinal) for ordinal in ordinals)


def _commit(run, hits, before, alone, capped=False):
    """Adds the warnings before an input and the input's run of its own to
    the whole run, unless the two together reach --max-results (the input
    is then searched again to what is left of the cap) and `capped` (it
    was) is false. Returns whether it was added."""
    stats, errors, failed, found = alone
    if run.args.command == "search" and not capped and \
            len(hits) + len(found) >= run.args.max_results:
        return False
    run.errors.extend(before)
    for key in run.stats:
        run.stats[key] += stats[key]
    run.errors.extend(errors)
    run.failed |= failed
    hits.extend(found)
    return True


WORKER_GRACE = 1.0


class _Worker:
    """One worker process, the parent's end of its pipe, its temporary
    folder and the shared memory where its Pace says what it matches."""

    def __init__(self, ctx, args, matcher, budget, others):
        """`others`: the workers already running, whose pipe ends the new
        one closes."""
        self.tmp = tempfile.mkdtemp(prefix="cseek-worker-")
        self.place = mmap.mmap(-1, PLACE_SIZE)
        self.conn, theirs = ctx.Pipe()
        ends = [self.conn] + [w.conn for w in others]
        self.proc = ctx.Process(target=_worker_loop,
                                args=(theirs, args, matcher, self.tmp,
                                      budget, self.place, os.getpid(), ends),
                                daemon=True)
        self.proc.start()
        theirs.close()

    def stop(self, kill):
        """Ends the worker: asked to (kill false) or killed: SIGTERM first,
        so that it ends the programs it started, then, after
        WORKER_GRACE seconds, SIGKILL."""
        if self.proc.pid is not None:
            if kill:
                self.proc.terminate()
                self.proc.join(WORKER_GRACE)
                self.proc.kill()
            else:
                with contextlib.suppress(OSError):
                    self.conn.send(None)
            self.proc.join()
        self.conn.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


def search_in_workers(args, matcher, paths):
    """The search of process() (for extract, the search that picks the
    members to write), with the inputs searched in worker processes that
    share the run's --max-total budget, and their results taken in input
    order; returns the Run, the inputs listed ([(warnings, Input)]) and the
    hits. From the input where --max-results is reached on, the inputs are
    searched one at a time to what is left of the cap (nothing: such an
    input ends after its first member), as one process would. A worker
    that its Pace's timer ended is replaced, and its inputs are searched
    again by the new one, passing over the piece of matching that ran too
    long."""
    budget = Budget(args.max_total, shared=True)
    run = Run(args, budget)
    hits = []
    items, trailing = listed_inputs(run, paths)
    count = min(search_workers(), len(items))
    slow = {}  # input number -> {member ordinal: places passed over}
    done = 0
    if count:
        ctx = multiprocessing.get_context("fork")
        workers = []
        try:
            for _ in range(count):
                workers.append(_Worker(ctx, args, matcher, budget,
                                       workers))
            capped = False
            limit = None

            def send(i):
                # A worker that has ended is seen at its turn to answer.
                with contextlib.suppress(OSError):
                    workers[i % count].conn.send(
                        (i, items[i][1], slow.get(i, {}), limit))

            # Input i goes to worker i % count, each worker holding at most
            # two, so that results come back in input order; once capped,
            # one input at a time.
            sent = 0
            while done < len(items):
                if capped:
                    limit = max(args.max_results - len(hits), 0)
                while sent < len(items) and sent < done + 2 * count and \
                        not (capped and sent > done):
                    send(sent)
                    sent += 1
                w = done % count
                PROGRESS.inputs = [done, len(items)]
                try:
                    alone = PROGRESS.wait(workers[w].conn, budget)
                except (EOFError, OSError):  # it ended without an answer
                    if not _replace_slow(ctx, args, matcher, budget, workers,
                                         w, slow):
                        break  # searched again here, which reports it
                    for i in range(done, sent):
                        if i % count == w:
                            send(i)
                    continue
                if alone is None:
                    break
                if not _commit(run, hits, items[done][0], alone, capped):
                    # Searched again, to what is left of the cap, by one
                    # worker of its own.
                    for worker in workers:
                        worker.stop(kill=True)
                    workers[:] = [_Worker(ctx, args, matcher, budget, [])]
                    capped, count, sent = True, 1, done
                    continue
                done += 1
                if args.command == "search":
                    PROGRESS.hits(hits)
        finally:
            # A worker whose results are no longer wanted is killed; a
            # program it started dies on its closed output pipe.
            for worker in workers:
                worker.stop(kill=done < len(items))
    for seq in range(done, len(items)):
        warnings, inp = items[seq]
        run.errors.extend(warnings)
        run.pace.start(seq, slow.get(seq, {}))
        _search_numbered(run, matcher, seq, inp, hits,
                         max(args.max_results - len(hits), 0))
    run.errors.extend(trailing)
    return run, items, hits


def _replace_slow(ctx, args, matcher, budget, workers, w, slow):
    """When the worker workers[w], which ended without an answer, was ended
    by its Pace's timer: notes in `slow` where, takes back what its input
    cost, and puts a new worker in its place. Returns whether it was."""
    worker = workers[w]
    worker.proc.join()
    if worker.proc.exitcode != -signal.SIGALRM:
        return False
    seq, ordinal, at = struct.unpack_from("<qqq", worker.place)
    slow.setdefault(seq, {}).setdefault(ordinal, set()).add(at)
    budget.refund(worker.place, worker.proc.pid)
    worker.stop(kill=True)
    workers[w] = _Worker(ctx, args, matcher, budget,
                         workers[:w] + workers[w + 1:])
    return True


# ---------------------------------------------------------------------------
# Progress, for a window

# What a record line begins with: a character that no other line of the
# output can begin with, since names are printed printable.
RECORD = "\x1e"
PROGRESS_SECONDS = 0.1


class Progress:
    """What --progress (a window's switch) adds to a text search's output,
    for a reader that shows it as it comes: the hits of each input once
    they are final, in input order, as the end would print them; before
    each hit line a record that marks its match, RECORD "mark" TAB START
    TAB END (the match's byte range in that line, when it can be told);
    and at most every PROGRESS_SECONDS a record of what was done so far,
    RECORD "progress" TAB MEMBERS TAB BYTES TAB INPUTS-DONE TAB INPUTS.
    Records are written on standard output by the main process alone, so
    that none lands inside another line. Off, nothing changes."""

    def __init__(self):
        self.on = False
        self.owner = None
        self.printed = 0  # hits printed already
        self.last = 0.0
        self.inputs = [0, 0]
        self.key, self.cursor = None, 0  # the line of the last mark

    def start(self, args):
        self.on = bool(getattr(args, "progress", False)) and \
            args.format == "text"
        self.owner = os.getpid()
        self.args = args

    def _mine(self):
        return self.on and os.getpid() == self.owner

    def tick(self, budget, now=False):
        """Writes a progress record when one is due (or `now`)."""
        if not self._mine():
            return
        t = time.monotonic()
        if not now and t - self.last < PROGRESS_SECONDS:
            return
        self.last = t
        members, size = budget.members_and_bytes()
        emit(f"{RECORD}progress\t{members}\t{size}\t{self.inputs[0]}"
             f"\t{self.inputs[1]}\n")

    def inputs_of(self, run, paths):
        """iter_inputs(run, paths); on, the walk is listed first, so that
        the records can say how many inputs there are, and each input's
        warnings are put back where the walk gave them."""
        if not self._mine():
            yield from iter_inputs(run, paths)
            return
        items, trailing = listed_inputs(run, paths)
        self.inputs = [0, len(items)]
        for warnings, inp in items:
            run.errors.extend(warnings)
            yield inp
        run.errors.extend(trailing)

    def input_done(self, budget):
        """One input more done."""
        if self._mine():
            self.inputs[0] += 1
            self.tick(budget, now=True)

    def wait(self, conn, budget):
        """conn.recv(), with a progress record every PROGRESS_SECONDS
        meanwhile."""
        if self._mine():
            while not conn.poll(PROGRESS_SECONDS):
                self.tick(budget)
            self.tick(budget, now=True)
        return conn.recv()

    def hits(self, hits):
        """Prints the hits not printed yet, to --max-results."""
        if not self._mine():
            return
        fresh = hits[self.printed:self.args.max_results]
        self.printed += len(fresh)
        if fresh:
            emit(render(self.args, None, [], fresh))

    def unprinted(self, hits):
        return hits[self.printed:] if self._mine() else hits

    def mark(self, loc, h):
        """The mark record of the hit line that begins with `loc`, or "".
        The hits of one line come one after another, left to right, so
        each one's match is looked for after the one before."""
        if not self.on or not h.match or h.kind not in ("content", "name"):
            return ""
        key = (h.archive, h.member, h.line, h.kind)
        if key != self.key:
            self.key, self.cursor = key, 0
        start = h.context.find(h.match, self.cursor)
        if start < 0:
            return ""
        self.cursor = start + len(h.match)
        at = len(f"{loc}: {h.context[:start]}".encode("utf-8", "replace"))
        size = len(h.match.encode("utf-8", "replace"))
        return f"{RECORD}mark\t{at}\t{at + size}\n"


PROGRESS = Progress()


# ---------------------------------------------------------------------------
# Output

MEMBER_FIELDS = ("archive", "path", "size", "depth", "kind")

# Control characters (C0 and DEL) and the stand-ins for undecodable name
# bytes, as they are shown in a name.
UNPRINTABLE = re.compile(r"[\x00-\x1f\x7f\ud800-\udfff]")
SHOWN = {"\n": "\\n", "\r": "\\r", "\t": "\\t"}


def _shown(found):
    ch = found.group(0)
    code = ord(ch)
    if ch in SHOWN:
        return SHOWN[ch]
    if 0xDC80 <= code <= 0xDCFF:  # a byte that was no UTF-8
        return "\\x%02x" % (code - 0xDC00)
    return "\\x%02x" % code if code < 0x100 else "\\u%04x" % code


def printable(name):
    """A name (or a message holding names) as it is printed: a line feed,
    an escape character or a byte that was not UTF-8 is written as an
    escape, so that a name can neither forge a line of the output nor
    drive the terminal, and never stops the output. Every other character
    is kept."""
    return UNPRINTABLE.sub(_shown, name)


def render(args, run, members, hits):
    """The whole standard output of a run as one text."""
    if args.format == "json":
        doc = {
            "stats": run.stats,
            "errors": run.errors,
            "members": [{k: getattr(m, k) for k in MEMBER_FIELDS}
                        for m in members] if args.command == "list" else [],
            "hits": [h._asdict() for h in hits],
        }
        return json.dumps(doc, indent=2, ensure_ascii=True) + "\n"
    # Names are shown printable; a content hit's context is text of the
    # member, decoded already.
    hits = [h._replace(archive=printable(h.archive),
                       member=printable(h.member),
                       context=h.context if h.kind == "content"
                       else printable(h.context)) for h in hits]
    if args.format == "csv":
        buf = io.StringIO()
        writer = csv.writer(buf)
        writer.writerow(Hit._fields[:-1])
        for h in hits:
            writer.writerow(h[:-1])
        return buf.getvalue()
    out = []
    if args.command == "list":
        for m in members:
            out.append(f"{printable(m.archive)}!{printable(m.path)}"
                       f"\t{m.size}\tdepth={m.depth}\t{m.kind}\n")
    else:
        for h in hits:
            loc = f"{h.archive}!{h.member}"
            if h.line:
                loc += f":{h.line}:{h.column}"
            out.append(PROGRESS.mark(loc, h))
            out.append(f"{loc}: {h.context}\n")
    return "".join(out)


class OutputFailed(CoreError):
    """Standard output took no more (a full disk, a closed descriptor); the
    message is the one line for standard error."""


def drop_output():
    """Points standard output at the null device, so that what could not be
    written is not tried again at exit."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, sys.stdout.fileno())
    os.close(devnull)


def output_failed(e):
    drop_output()
    return OutputFailed(f"{PROG}: error: cannot write the output: "
                        f"{e.strerror or e}")


def emit(text):
    """Writes text to standard output, or returns an error message when the
    output's encoding cannot represent it. Raises OutputFailed when the
    output cannot be written."""
    if sys.stdout is None:
        raise OutputFailed(f"{PROG}: error: cannot write the output: "
                           f"standard output is closed")
    enc = sys.stdout.encoding or "utf-8"
    try:
        raw = text.encode(enc)
    except UnicodeEncodeError as e:
        bad = e.object[e.start:e.end]
        return (f"{PROG}: error: output holds {bad!r}, which the output "
                f"encoding {enc} cannot represent; try --format json")
    try:
        sys.stdout.flush()
        sys.stdout.buffer.write(raw)
        sys.stdout.buffer.flush()
    except BrokenPipeError:
        raise
    except OSError as e:
        raise output_failed(e) from None
    return None


# ---------------------------------------------------------------------------
# Command line

def reorder(argv):
    if not argv or argv[0] not in ("search", "list", "extract"):
        return argv
    options, positional = [], []
    saw_dashdash = False
    i = 1
    while i < len(argv):
        arg = argv[i]
        if arg == "--":
            saw_dashdash = True
            positional.extend(argv[i + 1:])
            break
        if arg.startswith("-") and arg != "-":
            if arg in VALUE_OPTIONS and i + 1 < len(argv):
                # Joined so that a value beginning with "-" stays a value.
                value = argv[i + 1]
                options.append(arg + value if arg == "-C"
                               else arg + "=" + value)
                i += 2
                continue
            options.append(arg)
        else:
            positional.append(arg)
        i += 1
    return [argv[0]] + options + (["--"] if saw_dashdash else []) + positional


def count(text):
    """An integer option's value: a whole number, 0 or more."""
    value = int(text)
    if value < 0:
        raise ValueError(text)
    return value


def build_parser():
    parser = argparse.ArgumentParser(
        prog=PROG, description=__doc__,
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--version", action="version",
                        version=f"{PROG} {VERSION}")
    sub = parser.add_subparsers(dest="command", metavar="COMMAND")
    helps = {
        "search": "search member contents and names",
        "list": "list members",
        "extract": "extract matching members into --extract DIR",
    }
    for name in ("search", "list", "extract"):
        p = sub.add_parser(name, help=helps[name])
        p.add_argument("args", nargs="+", metavar="ARG",
                       help="PATH... for list; [PATTERN] PATH... otherwise")
        p.add_argument("-e", "--regex", action="store_true",
                       help="the pattern is a regular expression")
        p.add_argument("-i", "--ignore-case", action="store_true",
                       help="match without regard to case")
        p.add_argument("-w", "--whole-word", action="store_true",
                       help="match whole words only")
        p.add_argument("--construct", choices=sorted(CONSTRUCTS),
                       help="use a ready-made pattern")
        p.add_argument("--mode", choices=("content", "name", "both"),
                       default="both", help="what to match (default both)")
        p.add_argument("--name-glob", help="only members matching this glob")
        p.add_argument("--ext", action="append", default=[],
                       help="only members with this extension (repeatable)")
        p.add_argument("--min-size", type=count, default=0)
        p.add_argument("--max-size", type=count, default=0,
                       help="0 means no limit")
        p.add_argument("--binary", action="store_true",
                       help="also search members that look binary")
        p.add_argument("--encoding", default="utf-8",
                       help="text decoding of member contents")
        p.add_argument("-C", "--context", type=count, default=0,
                       help="lines of context around a content match")
        p.add_argument("--max-results", type=count, default=10000)
        p.add_argument("--no-nested", action="store_true",
                       help="do not open archives inside archives")
        p.add_argument("--max-depth", type=count, default=5)
        p.add_argument("--max-member", type=count, default=268435456,
                       help="skip members larger than this (bytes)")
        p.add_argument("--max-total", type=count, default=2147483648,
                       help="stop after this many member bytes in a run")
        p.add_argument("--format", choices=("text", "json", "csv"),
                       default="text")
        p.add_argument("--extract", metavar="DIR",
                       help="destination directory for extract")
        p.add_argument("--overwrite", action="store_true",
                       help="let extract replace existing files")
        # For a window that shows the output as it comes (Progress).
        p.add_argument("--progress", action="store_true",
                       help=argparse.SUPPRESS)
        p.set_defaults(subparser=p)
    sub.add_parser("formats", help="print the supported formats and tools")
    sub.add_parser("constructs", help="print the construct table")
    return parser


def print_formats():
    lines = [
        "zip-family (zip jar war epub docx xlsx pptx odt apk whl), tar, "
        "tar.gz/tgz, tar.bz2, tar.xz,",
        "tar.zst, tar.lz4, gz, bz2, xz, zst, lz4, 7z/rar/cab/iso/... "
        "(via 7z), morvy (via morvy-bin)",
        "morvy-bin: " + (find_morvy() or "NOT FOUND"),
        "7z: " + (find_tool("7z") or "NOT FOUND"),
        "zstd: " + (find_tool("zstd") or "NOT FOUND"),
    ]
    return "".join(line + "\n" for line in lines)


def decodes_text(name):
    """Whether `name` is an encoding that turns any bytes into text: one the
    search can decode a member with (not idna, punycode or undefined, which
    are no file encodings, nor bytes-to-bytes codecs such as rot13)."""
    try:
        return isinstance(bytes(range(256)).decode(name, "replace"), str)
    except (LookupError, UnicodeError, ValueError, TypeError):
        return False


def main(argv):
    parser = build_parser()
    args = parser.parse_args(reorder(argv))
    PROGRESS.start(args)
    if args.command is None:
        parser.print_help()
        return 2
    if args.command in ("formats", "constructs"):
        if args.command == "formats":
            text = print_formats()
        else:
            text = "".join(f"{k}\t{CONSTRUCTS[k]}\n" for k in sorted(CONSTRUCTS))
        message = emit(text)
        if message:
            print(message, file=sys.stderr)
            return 2
        return 0

    if not decodes_text(args.encoding):
        args.subparser.error(f"not a text encoding: {args.encoding!r}")
    positional = args.args
    if args.command == "list":
        pattern_text, paths = "", positional
    elif len(positional) >= 2:
        pattern_text, paths = positional[0], positional[1:]
    else:
        pattern_text, paths = "", positional
    if args.construct:
        pattern_text = CONSTRUCTS[args.construct]
    if args.command == "extract" and not args.extract:
        print("extract requires --extract DIR (explicit; default is "
              "read-only)", file=sys.stderr)
        return 2
    if args.command == "search" and not pattern_text:
        print("search requires a pattern or --construct", file=sys.stderr)
        return 2
    matcher = None
    if args.command != "list":
        try:
            matcher = compile_pattern(args, pattern_text)
        except re.error as e:
            print(f"bad regex: {e}", file=sys.stderr)
            return 2

    run, members, hits = process(args, matcher, paths)

    message = emit(render(args, run, members, PROGRESS.unprinted(hits)))
    # JSON carries the warnings in its document; the other forms give them
    # on standard error, one line each, so that a table stays clean.
    if args.format != "json":
        for w in run.errors:
            print("warning: " + printable(w), file=sys.stderr)
    if args.format == "text":
        print(f"# {run.stats['archives']} archive(s), "
              f"{run.stats['members']} member(s), {len(hits)} hit(s), "
              f"{len(run.errors)} warning(s)", file=sys.stderr)
    if message:
        print(message, file=sys.stderr)
        return 2
    if run.failed:
        return 2
    if args.command == "list":
        return 0 if members else 1
    return 0 if hits else 1


class Terminated(KeyboardInterrupt):
    """SIGTERM, which ends a run as an interrupt does: everything it made
    in the temporary directory goes, its workers with theirs."""


def _terminate(signum, frame):
    raise Terminated()


def entry():
    signal.signal(signal.SIGTERM, _terminate)
    # Started by the crateseek launcher or a window, the core ends when
    # they do.
    end_with_parent(PARENT)
    try:
        status = main(sys.argv[1:])
    except SystemExit as e:  # the parser's help, version and usage errors
        status = e.code
    except Terminated:
        return 128 + signal.SIGTERM
    except KeyboardInterrupt:
        return 130
    except BrokenPipeError:
        # The reader of the output went away; nothing more can be said.
        drop_output()
        return 2
    except CoreError as e:
        print(e, file=sys.stderr)
        return 2
    except Exception:
        # An unforeseen failure must not look like "nothing found".
        traceback.print_exc()
        return 2
    # What the parser printed may still wait in the buffer.
    try:
        if sys.stdout is not None:
            sys.stdout.flush()
    except BrokenPipeError:
        drop_output()
        return 2
    except OSError as e:
        print(output_failed(e), file=sys.stderr)
        return 2
    return status


def finish(status):
    """Ends the process with `status`, or with 2 when what is left to write
    cannot be written (a full disk behind both standard output and
    standard error, where nothing more can be said): the interpreter's own
    last flush would end it with 120."""
    for stream in (sys.stdout, sys.stderr):
        try:
            if stream is not None:
                stream.flush()
        except OSError:
            status = 2
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, stream.fileno())
            os.close(devnull)
    sys.exit(status)


if __name__ == "__main__":
    try:
        code = entry()
    except OSError:  # standard error could not be written either
        code = 2
    finish(code)
