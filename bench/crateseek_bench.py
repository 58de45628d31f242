"""Times `crateseek search` beside `ugrep -z` over a directory of archives.

Packs the benchmark corpus three times (zip, tar.gz and tar.xz, the same
files in each) into a directory that is built once and reused, then runs
both programs on it several times and prints the median wall time of each
and their ratio.

    python3 -I bench/crateseek_bench.py --crateseek BUILD/crateseek/crateseek \\
        [--corpus DIR] [--archives DIR] [--pattern P] [--runs N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus import ensure_corpus  # noqa: E402


def corpus_files(root):
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            if os.path.isfile(path) and not os.path.islink(path):
                found.append(path)
    return found


def build_archives(root, out):
    """Writes corpus.zip, corpus.tar.gz and corpus.tar.xz into out once."""
    done = os.path.join(out, ".complete")
    if os.path.exists(done):
        return
    os.makedirs(out, exist_ok=True)
    files = corpus_files(root)
    with zipfile.ZipFile(os.path.join(out, "corpus.zip"), "w",
                         zipfile.ZIP_DEFLATED) as zf:
        for path in files:
            zf.write(path, os.path.relpath(path, root))
    for mode, name in (("w:gz", "corpus.tar.gz"), ("w:xz", "corpus.tar.xz")):
        with tarfile.open(os.path.join(out, name), mode) as tf:
            for path in files:
                tf.add(path, os.path.relpath(path, root), recursive=False)
    with open(done, "w") as fh:
        fh.write("%d files\n" % len(files))


def median_time(argv, runs, env):
    times = []
    out = b""
    for _ in range(runs):
        start = time.perf_counter()
        proc = subprocess.run(argv, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=env)
        times.append(time.perf_counter() - start)
        if proc.returncode not in (0, 1):
            sys.exit("failed (%d): %s" % (proc.returncode, " ".join(argv)))
        out = proc.stdout
    return statistics.median(times), out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--crateseek", required=True)
    ap.add_argument("--ugrep", default=shutil.which("ugrep") or "ugrep")
    ap.add_argument("--corpus", help="corpus directory (see corpus.py)")
    ap.add_argument("--archives", default=os.path.join(
        tempfile.gettempdir(), "torvane-bench-archives"))
    ap.add_argument("--pattern", default="EXIT_FAILURE")
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()

    root = str(ensure_corpus(args.corpus))
    build_archives(root, args.archives)
    sizes = sum(os.path.getsize(os.path.join(args.archives, n))
                for n in os.listdir(args.archives))
    env = dict(os.environ)

    ours, out = median_time(
        [args.crateseek, "search", args.pattern, args.archives,
         "--mode", "content", "--max-results", "100000000"],
        args.runs, env)
    our_hits = out.count(b"\n")
    theirs, out = median_time(
        [args.ugrep, "-z", "-r", "-n", "-F", "--", args.pattern,
         args.archives], args.runs, env)
    their_hits = out.count(b"\n")

    print("archives: %s (%.1f MiB)" % (args.archives, sizes / 2**20))
    print("pattern: %s" % args.pattern)
    print("crateseek search: median %.3f s, %d hit lines" % (ours, our_hits))
    print("ugrep -z:         median %.3f s, %d hit lines" % (theirs,
                                                            their_hits))
    print("ratio crateseek/ugrep: %.2f" % (ours / theirs))


if __name__ == "__main__":
    main()
