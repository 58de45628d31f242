"""Runs bench/frame_stall_bench.cpp's program on each long job of the torvane
window and prints its line per job:

  slow    the pattern (\\w+\\s?)+= over /usr/include, keys typed into Find
  scan    "line two" over a tree of 500,000 small files (made once)
  accept  ACCEPT of one line in a 60 MB .tar.gz (made once), keys typed
          into Replace while the archive is rebuilt

    python3 -I tests/toolkit/with_xvfb.py python3 -I bench/frame_stall_bench.py \\
        --bench BUILD/bench/frame_stall_bench [--work DIR] [--seconds S]
        [--only JOB]

Every figure is in milliseconds; the target is a max_gap_ms and a
key_ms_max under 50.
"""

import argparse
import io
import os
import random
import shutil
import subprocess
import sys
import tarfile

DONE_MARK = "tree-complete"


def make_tree(top, dirs=500, per_dir=1000):
    """`dirs` directories of `per_dir` two-line files under `top`."""
    if os.path.exists(os.path.join(top, DONE_MARK)):
        return top
    n = 0
    for d in range(dirs):
        sub = os.path.join(top, "d%03d" % d)
        os.makedirs(sub, exist_ok=True)
        for i in range(per_dir):
            with open(os.path.join(sub, "f%04d.txt" % i), "wb") as f:
                f.write(b"line one of %d\nline two\n" % n)
            n += 1
    open(os.path.join(top, DONE_MARK), "w").close()
    return top


def make_archive(work):
    """A folder holding a fresh copy of one 60 MB .tar.gz (made once): a
    member of 60 MB of random bytes, which the rewrite has to inflate and
    deflate again, and a text member holding "line two"."""
    kept = os.path.join(work, "big.tar.gz")
    if not os.path.exists(kept):
        os.makedirs(work, exist_ok=True)
        rng = random.Random(31)
        with tarfile.open(kept + ".part", "w:gz", compresslevel=6) as tf:
            for name, data in (("random.bin", rng.randbytes(60 << 20)),
                               ("notes.txt", b"line one\nline two\n")):
                info = tarfile.TarInfo(name)
                info.size = len(data)
                tf.addfile(info, io.BytesIO(data))
        os.replace(kept + ".part", kept)
    top = os.path.join(work, "archives")
    shutil.rmtree(top, ignore_errors=True)
    os.makedirs(top)
    shutil.copyfile(kept, os.path.join(top, "big.tar.gz"))
    return top


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True)
    ap.add_argument("--work", default=os.path.join("build", "bench-stall"))
    ap.add_argument("--seconds", default="8")
    ap.add_argument("--only")
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    jobs = {
        "slow": lambda: "/usr/include",
        "scan": lambda: make_tree(os.path.join(work, "tree")),
        "accept": lambda: make_archive(work),
    }
    for name, root in jobs.items():
        if args.only and name != args.only:
            continue
        # The accept's backups go to the work folder, not the user's.
        env = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"))
        out = subprocess.run([args.bench, name, root(), args.seconds],
                             capture_output=True, text=True, timeout=900,
                             env=env)
        sys.stdout.write(out.stdout)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
