"""What the end-to-end tests under Wine share: paths as a Windows program
names them, a wineserver of a test's own, and the tests' fixture
(tests/fixture.py)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                ".."))
from fixture import (quiet, read_bytes, run, scratch_dir,  # noqa: E402,F401
                     write_tree)


def wine_path(path):
    """`path` as a Windows program names it: drive Z: is the root."""
    return "Z:" + path.replace("/", "\\")


def restart_wineserver():
    """A wineserver of this test's own: one left from an earlier test has
    its services on a display that is gone."""
    subprocess.run(["wineserver", "-k"], timeout=60)
    subprocess.run(["wineserver", "-w"], timeout=60)
