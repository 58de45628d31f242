"""Times `crateseek search` beside `ugrep -z` over archives of the benchmark
corpus, and prints the medians and their ratios.

Two cases, each built once into --archives and reused:

  three   a directory of corpus.zip, corpus.tar.gz and corpus.tar.xz (the
          same files in each), against `ugrep -z`
  nested  one zip holding include.tar.gz and python.zip (the two halves of
          the corpus), against `ugrep -z --zmax=2`

The programs run interleaved, round by round, each round in a turned order,
so that a change of the machine's load falls on all of them alike. With
--before, a second crateseek (an older build) runs in the same rounds.

    python3 -I bench/crateseek_bench.py --crateseek BUILD/crateseek/crateseek \\
        [--before OLD/crateseek] [--corpus DIR] [--archives DIR] \\
        [--pattern P] [--runs N] [--case three|nested]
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


def write_zip(path, root, files):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zf:
        for f in files:
            zf.write(f, os.path.relpath(f, root))


def write_tar(path, mode, root, files):
    with tarfile.open(path, mode) as tf:
        for f in files:
            tf.add(f, os.path.relpath(f, root), recursive=False)


def build_once(out, make):
    """Runs make(out) unless out is complete already."""
    done = os.path.join(out, ".complete")
    if os.path.exists(done):
        return
    os.makedirs(out, exist_ok=True)
    make(out)
    with open(done, "w") as fh:
        fh.write("complete\n")


def build_three(root, out):
    files = corpus_files(root)
    write_zip(os.path.join(out, "corpus.zip"), root, files)
    write_tar(os.path.join(out, "corpus.tar.gz"), "w:gz", root, files)
    write_tar(os.path.join(out, "corpus.tar.xz"), "w:xz", root, files)


def build_nested(root, out):
    with tempfile.TemporaryDirectory(dir=out) as stage:
        inner = []
        for part, name, write in (
                ("include", "include.tar.gz",
                 lambda p, r, f: write_tar(p, "w:gz", r, f)),
                ("python", "python.zip", write_zip)):
            path = os.path.join(stage, name)
            top = os.path.join(root, part)
            write(path, top, corpus_files(top))
            inner.append((path, name))
        with zipfile.ZipFile(os.path.join(out, "nested.zip"), "w",
                             zipfile.ZIP_STORED) as zf:
            for path, name in inner:
                zf.write(path, name)


def load():
    return "load average %.2f %.2f %.2f" % os.getloadavg()


def timed(argv):
    start = time.perf_counter()
    proc = subprocess.run(argv, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    took = time.perf_counter() - start
    if proc.returncode not in (0, 1):
        sys.exit("failed (%d): %s" % (proc.returncode, " ".join(argv)))
    return took, proc.stdout.count(b"\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--crateseek", required=True)
    ap.add_argument("--before", help="an older crateseek to time alongside")
    ap.add_argument("--ugrep", default=shutil.which("ugrep") or "ugrep")
    ap.add_argument("--corpus", help="corpus directory (see corpus.py)")
    ap.add_argument("--archives", default=os.path.join(
        tempfile.gettempdir(), "torvane-bench-archives"))
    ap.add_argument("--pattern", default="EXIT_FAILURE")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--case", choices=("three", "nested"), action="append")
    args = ap.parse_args()

    root = str(ensure_corpus(args.corpus))
    three = os.path.join(args.archives, "three")
    nested = os.path.join(args.archives, "nested")
    build_once(three, lambda out: build_three(root, out))
    build_once(nested, lambda out: build_nested(root, out))

    def ours(binary, target):
        return [binary, "search", args.pattern, target, "--mode", "content",
                "--max-results", "100000000"]

    cases = {
        "three": (three, [args.ugrep, "-z", "-r", "-n", "-F", "--",
                          args.pattern, three]),
        "nested": (os.path.join(nested, "nested.zip"),
                   [args.ugrep, "-z", "--zmax=2", "-n", "-F", "--",
                    args.pattern, os.path.join(nested, "nested.zip")]),
    }
    programs = [("crateseek", args.crateseek)]
    if args.before:
        programs.append(("before", args.before))
    print("pattern %s, %d rounds; %s" % (args.pattern, args.runs, load()))
    for case in args.case or ["three", "nested"]:
        target, ugrep = cases[case]
        runs = [(name, ours(binary, target)) for name, binary in programs]
        runs.append(("ugrep", ugrep))
        times = {name: [] for name, _ in runs}
        lines = {}
        for r in range(args.runs):
            turned = runs[r % len(runs):] + runs[:r % len(runs)]
            for name, argv in turned:
                took, lines[name] = timed(argv)
                times[name].append(took)
        size = sum(os.path.getsize(os.path.join(dirpath, f))
                   for dirpath, _, fs in os.walk(target) for f in fs
                   if not f.startswith(".")) if os.path.isdir(target) \
            else os.path.getsize(target)
        print("\n%s: %s (%.1f MiB); %s" % (case, target, size / 2**20,
                                          load()))
        base = statistics.median(times["ugrep"])
        for name, _ in runs:
            med = statistics.median(times[name])
            print("  %-10s median %7.3f s  min %7.3f s  %6d output lines  "
                  "%.2f x ugrep" % (name, med, min(times[name]), lines[name],
                                    med / base))


if __name__ == "__main__":
    main()
