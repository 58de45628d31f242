# What the archive helper (archive/helper.py) and the crateseek core
# (crateseek/core.py) both do: read the names of zip entries and find the
# external programs they run. The build joins this file into each script in
# place of its "from archive_tools import" line, so that each stays one
# self-contained file that runs as `python3 -I`.

import contextlib
import os
import stat
import tempfile

ZIP_UTF8_FLAG = 0x800  # general purpose bit 11: the name is UTF-8


def zip_name(info):
    """The entry's name: one stored without the UTF-8 flag is read as UTF-8
    when its bytes are valid UTF-8 (as Info-ZIP writes them), else as code
    page 437. The entry's bytes keep the name as it was stored."""
    if info.flag_bits & ZIP_UTF8_FLAG:
        return info.filename
    try:
        name = info.orig_filename.encode("cp437").decode("utf-8")
    except UnicodeError:
        return info.filename
    return name.split("\0")[0]


# The program that starts the core (crateseek, vantor-crateseek) names its
# own directory here; a morvy-bin installed beside it is used.
PROGRAM_DIR_VARIABLE = "CRATESEEK_PROGRAM_DIR"


def executable_file(path):
    """Whether `path` is a regular file this process may run."""
    try:
        st = os.stat(path)
    except OSError:
        return False
    return stat.S_ISREG(st.st_mode) and os.access(path, os.X_OK)


def _open_dirs():
    """The real paths (in the platform's case) of the directories where
    another local user may leave a program: the working directory, the
    temporary directories and the one this script was written to."""
    dirs = [os.path.dirname(os.path.abspath(__file__)),
            tempfile.gettempdir()]
    dirs += [os.environ[v] for v in ("TEMP", "TMPDIR", "TMP")
             if os.environ.get(v)]
    with contextlib.suppress(OSError):
        dirs.append(os.getcwd())
    return {_real(d) for d in dirs}


def _real(directory):
    return os.path.normcase(os.path.realpath(directory))


def open_to_others(directory):
    """Whether `directory` is one where another local user may leave a
    program (see _open_dirs): no tool is looked for in it, and none has
    its libraries looked for there."""
    return _real(directory) in _open_dirs()


def program_file(name):
    """The file name of the program `name` on this system: on Windows one
    without a suffix is an .exe (never a batch file, which would run
    through the command interpreter)."""
    if os.name == "nt" and not os.path.splitext(name)[1]:
        return name + ".exe"
    return name


def find_tool(name, variable=None, beside=None):
    """The external program `name`, as a path: the file the environment
    variable `variable` names, when it is an executable file; else the
    program `beside` in the directory PROGRAM_DIR_VARIABLE names; else
    `name` in an absolute directory of PATH. None when there is none. A
    directory open to others (see open_to_others) is never searched,
    however PATH or PROGRAM_DIR_VARIABLE reaches it."""
    named = os.environ.get(variable) if variable else None
    if named and executable_file(named):
        return os.path.abspath(named)
    candidates = []
    program_dir = os.environ.get(PROGRAM_DIR_VARIABLE, "")
    if beside and os.path.isabs(program_dir):
        candidates.append((program_dir, beside))
    candidates += [(d, name) for d in
                   os.environ.get("PATH", os.defpath).split(os.pathsep)
                   if os.path.isabs(d)]
    avoid = _open_dirs()
    for directory, program in candidates:
        path = os.path.join(directory, program_file(program))
        if _real(directory) not in avoid and executable_file(path):
            return path
    return None


def find_morvy():
    """The morvy archiver: MORVY_BIN; else morvy-bin beside the program
    that started the script; else morvy on PATH (see find_tool)."""
    return find_tool("morvy", "MORVY_BIN", beside="morvy-bin")


# ---- matching with a deadline where processes cannot be forked -------------
#
# A regular expression cannot be stopped once it runs. Where processes can
# be forked, each script matches in a forked child that a timer ends. Where
# they cannot (Windows), the matching runs in a spawned process (Apart)
# that says in shared memory (Watch) which piece it matches and for how
# long it may; the process that waits for it kills it when the piece runs
# over, and starts another for what is left.

# How often the waiting process looks at the piece being matched, seconds.
WATCH_PERIOD = 0.02


class Watch:
    """The piece of matching a spawned process is at, in shared memory: a
    count that each arm() and done() raises, the piece's allowance in
    milliseconds (0 between pieces) and the three numbers that name it."""

    SERIAL, MILLIS, KEYS = 0, 1, 2

    def __init__(self, cells):
        self.cells = cells  # a shared array of five 64-bit integers

    def arm(self, keys, seconds):
        for i, key in enumerate(tuple(keys) + (0, 0, 0)[len(keys):]):
            self.cells[self.KEYS + i] = key
        self.cells[self.MILLIS] = max(int(seconds * 1000), 1)
        self.cells[self.SERIAL] += 1

    def done(self):
        self.cells[self.MILLIS] = 0
        self.cells[self.SERIAL] += 1

    def look(self):
        """(serial, allowance in seconds, keys) as one consistent reading,
        or None when the piece changed meanwhile."""
        serial = self.cells[self.SERIAL]
        millis = self.cells[self.MILLIS]
        keys = tuple(self.cells[self.KEYS:self.KEYS + 3])
        if self.cells[self.SERIAL] != serial:
            return None
        return serial, millis / 1000, keys


def _serve_apart(conn, cells):
    """The spawned process of Apart: runs each (function, arguments) it is
    sent as function(watch, *arguments) and sends back (True, value) or
    (False, the exception), until the pipe ends."""
    watch = Watch(cells)
    while True:
        try:
            fn, args = conn.recv()
        except EOFError:
            return
        try:
            answer = (True, fn(watch, *args))
        except Exception as e:  # raised again by the caller
            answer = (False, e)
        try:
            conn.send(answer)
        except Exception:  # the exception does not pickle
            conn.send((False, RuntimeError("%s: %s" % (type(e).__name__, e))))


class Apart:
    """Calls run in a spawned process whose pieces of matching have a
    deadline (see above). The process starts at the first call and again
    after a kill; stop() ends it."""

    def __init__(self):
        import multiprocessing
        self.ctx = multiprocessing.get_context("spawn")
        self.cells = self.ctx.RawArray("q", 5)
        self.watch = Watch(self.cells)
        self.proc = self.conn = None

    def call(self, fn, *args):
        """fn(watch, *args) in the process: (True, its value), or (False,
        the keys of the piece that ran over, which killed the process). What
        fn raises is raised here."""
        import time
        if self.proc is None:
            self.conn, theirs = self.ctx.Pipe()
            self.proc = self.ctx.Process(target=_serve_apart,
                                         args=(theirs, self.cells),
                                         daemon=True)
            self.proc.start()
            theirs.close()
        self.conn.send((fn, args))
        seen = since = None
        while not self.conn.poll(WATCH_PERIOD):
            look = self.watch.look()
            now = time.monotonic()
            if look is None or look[0] != seen:
                seen, since = (look or (None,))[0], now
                continue
            if look[1] and now - since > look[1]:
                self.stop()
                return False, look[2]
        try:
            ok, value = self.conn.recv()
        except EOFError:
            self.stop()
            raise RuntimeError("the matching process ended without an "
                               "answer") from None
        if not ok:
            raise value
        return True, value

    def stop(self):
        if self.proc is not None:
            self.conn.close()
            self.proc.kill()
            self.proc.join()
            self.proc = self.conn = None
