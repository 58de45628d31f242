"""Shared fixture for the end-to-end tests of the crateseek program on
archives built here.

The program under test is CRATESEEK_BIN. Archives come from Python's
standard library and from the zstd, lz4 and 7z programs; the morvy format
uses the stand-in program named by MORVY_STANDIN when it exists.
"""

import io
import json
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import zipfile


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
