"""Times `torvane-console replace --apply` on a tree where every file has
the same name, which makes each backup copy look for a free name.

Builds FILES directories, each holding one __init__.py with one match, in a
private temporary directory, runs the apply once (in that directory, so the
backup lands there too) and prints the wall time and the CPU time of the
child.

    python3 -I bench/backup_names_bench.py --console BUILD/console/torvane-console
        [--files N]
"""

import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--console", required=True)
    ap.add_argument("--files", type=int, default=20000)
    args = ap.parse_args()
    args.console = os.path.abspath(args.console)

    work = tempfile.mkdtemp(prefix="torvane-backup-names-")
    try:
        root = os.path.join(work, "t")
        for i in range(args.files):
            d = os.path.join(root, "p%05d" % i)
            os.makedirs(d)
            with open(os.path.join(d, "__init__.py"), "wb") as f:
                f.write(b"VERSION = 1\n")
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        proc = subprocess.run(
            [args.console, "replace", root, "VERSION", "RELEASE", "--apply"],
            cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            check=False)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if proc.returncode != 0:
            sys.exit("apply failed (%d): %s" % (proc.returncode,
                                                proc.stderr.decode()[-500:]))
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        print("%d files of one name: wall %.2f s, cpu %.2f s" %
              (args.files, wall, cpu))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
