"""Runs a Python script as on a platform that cannot fork processes:

    python3 -I tests/no_fork.py SCRIPT [ARG...]

os.fork is gone before SCRIPT starts, so that the script takes the path it
takes where fork is missing (Windows) while its other calls stay those of
this system."""

import os
import runpy
import sys

del os.fork
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
