"""Shared fixture for the end-to-end tests of the crateseek program on
archives built here.

The program under test is CRATESEEK_BIN. Archives come from Python's
standard library and from the zstd, lz4 and 7z programs; the morvy format
uses the stand-in program named by MORVY_STANDIN when it exists.
"""

import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                ".."))
from fixture import (ProgramCase, read_bytes, run,  # noqa: E402,F401
                     scratch_dir, tar_bytes, write_program, write_tree,
                     zip_bytes)

BIN = os.environ.get("CRATESEEK_BIN", "crateseek")
CORE = os.environ.get("CRATESEEK_CORE", "")
MORVY = os.environ.get("MORVY_STANDIN", "")
MIB = 1 << 20


def load_core():
    """The joined core script (CRATESEEK_CORE), loaded into this process."""
    spec = importlib.util.spec_from_file_location("crateseek_core", CORE)
    core = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(core)
    return core


# ---------------------------------------------------------------------------
# Archive builders

def tool_bytes(argv, data):
    return subprocess.run(argv, input=data, check=True,
                          stdout=subprocess.PIPE).stdout


def zst(data):
    return tool_bytes(["zstd", "-q", "-c"], data)


def lz4(data):
    return tool_bytes(["lz4", "-q", "-c"], data)


def sevenz_bytes(entries, workdir):
    stage = write_tree(tempfile.mkdtemp(dir=workdir), dict(entries))
    out = os.path.join(workdir, "built.7z")
    subprocess.run(["7z", "a", "-bd", "-y", "-spd", "--", out] + [n for n, _ in entries],
                   cwd=stage, check=True, stdout=subprocess.DEVNULL)
    data = read_bytes(out)
    os.remove(out)
    shutil.rmtree(stage)
    return data


# ---------------------------------------------------------------------------

class CrateseekTest(ProgramCase):
    prefix = "crateseek-test-"

    def setUp(self):
        super().setUp()
        self.env.pop("MORVY_BIN", None)
        self.env.pop("TEMP", None)

    def run_cs(self, *args, env=None):
        proc = self.run_program([BIN] + list(args), env=env)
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
