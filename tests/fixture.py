"""What the end-to-end tests share: a private scratch directory for each
test, the files, programs and archives made in it, and a program run with
its output captured. Each area's support module builds its fixture on
these; a test folder imports it with

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(
        __file__)), ".."))
    import fixture
"""

import io
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import zipfile

TIMEOUT = 120  # seconds for one run of a program under test


def within(seconds):
    """The bound on how soon a program answers (a key shown, a run
    stopped): `seconds` as the release build keeps it, widened by
    TORVANE_TEST_SLACK in a sanitizer build, whose programs run several
    times slower."""
    return seconds * float(os.environ.get("TORVANE_TEST_SLACK", "1"))


def scratch_dir(case, prefix="torvane-test-"):
    """A new private directory, removed with all it holds when the test
    `case` ends; for a test class (from setUpClass), when its last test
    has run."""
    path = tempfile.mkdtemp(prefix=prefix)
    if isinstance(case, type):
        case.addClassCleanup(remove_tree, path)
    else:
        case.addCleanup(remove_tree, path)
    return path


def remove_tree(top):
    """Removes `top` and what is below it, files a test made immutable (and
    left so when it failed half way) too."""
    try:
        shutil.rmtree(top)
    except FileNotFoundError:
        return
    except OSError:
        quiet("chattr", "-R", "-i", top)
        shutil.rmtree(top, ignore_errors=True)


def quiet(*argv):
    """Whether `argv` (a tool such as chattr or mount) runs and exits 0; what
    it prints is thrown away."""
    return subprocess.run(argv, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_file(path, data, mode=None):
    """Writes `data` (bytes, or text as UTF-8) to `path`, making the
    directories above it; with `mode`, gives the file that mode. Returns
    `path`."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)
    if mode is not None:
        os.chmod(path, mode)
    return path


def write_tree(top, files):
    """Writes `files` ({relative path with "/": data}) below `top`."""
    for rel, data in files.items():
        write_file(os.path.join(top, *rel.split("/")), data)
    return top


def write_program(path, text):
    """A program (a script with its #! line) at `path` that anyone may
    run."""
    return write_file(path, text, 0o755)


def _entries(entries):
    return entries.items() if isinstance(entries, dict) else entries


def zip_bytes(entries, method=zipfile.ZIP_DEFLATED):
    """A zip of `entries` ({name: data}, or (name, data) pairs, in order)."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as zf:
        for name, data in _entries(entries):
            zf.writestr(name, data)
    return buf.getvalue()


def zip_members(path):
    """{name: data} of every file entry of the zip at `path`."""
    with zipfile.ZipFile(path) as zf:
        return {i.filename: zf.read(i) for i in zf.infolist()
                if not i.is_dir()}


def tar_bytes(entries, mode="w", fmt=tarfile.USTAR_FORMAT):
    """A tar of `entries` ({name: data}, or (name, data) pairs, in order),
    compressed as `mode` ("w", "w:gz", ...) says."""
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode=mode, format=fmt) as tf:
        for name, data in _entries(entries):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tf.addfile(info, io.BytesIO(data))
    return buf.getvalue()


def run(argv, cwd=None, env=None, timeout=TIMEOUT, **kw):
    """Runs `argv` directly, its output and error output captured unless
    `kw` sends them elsewhere."""
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(argv, cwd=cwd, env=env, timeout=timeout, **kw)


class ProgramCase(unittest.TestCase):
    """A test of programs run in a scratch directory of its own (`dir`, the
    working directory of each run), with a private temporary directory
    inside it (`tmp`, their TMPDIR) and `env` for their environment."""

    prefix = "torvane-test-"

    def setUp(self):
        self.dir = scratch_dir(self, self.prefix)
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)
        self.env = dict(os.environ, TMPDIR=self.tmp)

    def put(self, name, data):
        """Writes the file `name`, relative to `dir`."""
        return write_file(os.path.join(self.dir, name), data)

    def run_program(self, argv, env=None, **kw):
        return run(argv, cwd=self.dir, env=env or self.env, **kw)
