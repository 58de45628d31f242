"""The benchmark corpus: the C headers of /usr/include and the .py files of
the Python standard library, gathered once into one directory tree so that
every tool under test searches exactly the same files.

    python3 -I bench/corpus.py [DIR]

builds it (if needed) and prints the tree's path. Other benchmarks call
ensure_corpus(). The directory comes from the argument, else
$TORVANE_BENCH_CORPUS, else build/bench-corpus.
"""

import os
import shutil
import sys
import sysconfig

# Directory names no walk of ours enters.
SKIP_DIRS = {".git", "__pycache__", "node_modules", ".venv", "build", "target"}
# Files the search skips (over 8 MiB, or holding a NUL byte) are left out,
# so that tools with other rules for them still see the same corpus.
MAX_FILE = 8 * 1024 * 1024
DONE_MARK = "corpus-complete"


def default_dir():
    return os.environ.get("TORVANE_BENCH_CORPUS") or os.path.join(
        "build", "bench-corpus")


def _sources():
    """(source root, name under the tree, file filter) for each part."""
    stdlib = sysconfig.get_paths()["stdlib"]
    return [
        ("/usr/include", "include", lambda name: True),
        (stdlib, "python", lambda name: name.endswith(".py")),
    ]


def _is_text(path):
    try:
        if os.path.getsize(path) > MAX_FILE:
            return False
        with open(path, "rb") as f:
            return b"\0" not in f.read()
    except OSError:
        return False


def _place(src, dst):
    """Hard-link src at dst, or copy it where links cannot be made."""
    try:
        os.link(src, dst)
    except OSError:
        shutil.copyfile(src, dst)


def _gather(src_root, dst_root, wanted):
    count = 0
    for dirpath, dirnames, filenames in os.walk(src_root):
        dirnames[:] = sorted(
            d for d in dirnames
            if d not in SKIP_DIRS and not d.startswith(".")
            and not os.path.islink(os.path.join(dirpath, d)))
        rel = os.path.relpath(dirpath, src_root)
        for name in sorted(filenames):
            src = os.path.join(dirpath, name)
            if name.startswith(".") or not wanted(name):
                continue
            if os.path.islink(src) or not os.path.isfile(src):
                continue
            if not _is_text(src):
                continue
            dst_dir = os.path.normpath(os.path.join(dst_root, rel))
            os.makedirs(dst_dir, exist_ok=True)
            _place(src, os.path.join(dst_dir, name))
            count += 1
    return count


def _ensure_tree(base, mark, fill):
    """The tree under `base`, made by fill(tree) (which returns how many
    files it made) unless `mark` says it is complete already."""
    tree = os.path.join(base, "tree")
    if os.path.exists(os.path.join(base, mark)):
        return tree
    if os.path.exists(tree):
        shutil.rmtree(tree)
    os.makedirs(tree)
    total = fill(tree)
    with open(os.path.join(base, mark), "w") as f:
        f.write("%d files\n" % total)
    return tree


def ensure_corpus(path=None):
    """Builds the corpus under `path` unless it is there already; returns
    the root of the tree to search."""
    def fill(tree):
        return sum(_gather(src_root, os.path.join(tree, name), wanted)
                   for src_root, name, wanted in _sources())
    return _ensure_tree(os.path.abspath(path or default_dir()), DONE_MARK,
                        fill)


SMALL_DONE_MARK = "small-complete"
SMALL_FILES = 500_000


def default_small_dir():
    return os.environ.get("TORVANE_BENCH_SMALL") or os.path.join(
        "build", "bench-small")


def _fill_small(tree):
    n = 0
    for p in range(20):
        for q in range(25):
            for r in range(10):
                d = os.path.join(tree, "p%d" % p, "q%d" % q, "r%d" % r)
                os.makedirs(d)
                for i in range(SMALL_FILES // 5000):
                    text = b"line one of %d\nline two\n" % n
                    if n % 1000 == 0:
                        text += b"needle %d\n" % n
                    fd = os.open(os.path.join(d, "f%d.txt" % i),
                                 os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
                    os.write(fd, text)
                    os.close(fd)
                    n += 1
    return n


def ensure_small_tree(path=None):
    """Builds, unless it is there already, a tree of 500,000 small files
    (two lines each) in 5,000 directories of 100, under 20 x 25 x 10 levels,
    and returns its root. Every thousandth file also holds "needle N"."""
    return _ensure_tree(os.path.abspath(path or default_small_dir()),
                        SMALL_DONE_MARK, _fill_small)


def main(argv):
    print(ensure_corpus(argv[1] if len(argv) > 1 else None))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
