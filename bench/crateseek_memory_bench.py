"""Peak memory of a `crateseek search` run: the largest sum of the resident
sizes of the whole process tree (the core, its workers and the programs they
start), sampled every 5 ms, for inputs that once grew it without bound:

  bombs    eight small zips, each one member of 200 MiB of text
  sparse   one sparse plain file of 2 GiB
  line     one plain file of 400 MiB on a single line
  tars     four tars of 96 MiB each

each with one worker and with eight (TORVANE_THREADS). The inputs are built
once into --work and reused.

    python3 -I bench/crateseek_memory_bench.py --core build/crateseek/core.py \\
        [--core OTHER/core.py] [--work DIR] [--only NAME]

A core is run as the build joined it (build/crateseek/core.py):
crateseek/core.py alone lacks python/archive_tools.py.
"""

import argparse
import io
import os
import subprocess
import sys
import tarfile
import time
import zipfile

MIB = 1 << 20
LINE = b"hay and straw, but not what is looked for\n"


def text(size):
    return (LINE * (size // len(LINE) + 1))[:size]


def build(work):
    """The four input sets under work; each is made only once."""
    sets = {}
    bombs = os.path.join(work, "bombs")
    if not os.path.isdir(bombs):
        os.makedirs(bombs)
        body = text(200 * MIB)
        for n in range(8):
            with zipfile.ZipFile(os.path.join(bombs, "b%d.zip" % n), "w",
                                 zipfile.ZIP_DEFLATED) as zf:
                zf.writestr("big%d.txt" % n, body)
    sets["bombs"] = [bombs]
    sparse = os.path.join(work, "sparse.txt")
    if not os.path.exists(sparse):
        with open(sparse, "wb") as fh:
            fh.truncate(2 << 30)
    sets["sparse"] = [sparse]
    line = os.path.join(work, "line.txt")
    if not os.path.exists(line):
        with open(line, "wb") as fh:
            for _ in range(400):
                fh.write(b"x" * MIB)
    sets["line"] = [line]
    tars = os.path.join(work, "tars")
    if not os.path.isdir(tars):
        os.makedirs(tars)
        body = text(24 * MIB)
        for n in range(4):
            with tarfile.open(os.path.join(tars, "t%d.tar" % n), "w") as tf:
                for k in range(4):
                    info = tarfile.TarInfo("m%d.txt" % k)
                    info.size = len(body)
                    tf.addfile(info, io.BytesIO(body))
    sets["tars"] = [tars]
    return sets


def tree_rss(root_pid):
    """The summed resident size, in bytes, of root_pid and its
    descendants."""
    children = {}
    rss = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as fh:
                fields = fh.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        pid, ppid = int(name), int(fields[1])
        children.setdefault(ppid, []).append(pid)
        rss[pid] = int(fields[21]) * os.sysconf("SC_PAGE_SIZE")
    total, todo = 0, [root_pid]
    while todo:
        pid = todo.pop()
        total += rss.get(pid, 0)
        todo.extend(children.get(pid, ()))
    return total


def peak(argv, env):
    """(peak tree RSS in bytes, seconds, exit status) of one run."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    top = 0
    while proc.poll() is None:
        top = max(top, tree_rss(proc.pid))
        time.sleep(0.005)
    return top, time.monotonic() - start, proc.returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--core", action="append", required=True,
                    help="a core script to run (repeatable)")
    ap.add_argument("--work", default=os.path.join(
        os.environ.get("TMPDIR", "/tmp"), "crateseek-memory-bench"))
    ap.add_argument("--only", help="one input set")
    opts = ap.parse_args()
    sets = build(opts.work)
    print("%-8s %-7s %-40s %10s %8s %6s" % ("inputs", "workers", "core",
                                             "peak MiB", "seconds",
                                             "status"))
    for name, paths in sets.items():
        if opts.only and name != opts.only:
            continue
        for workers in ("1", "8"):
            for core in opts.core:
                env = dict(os.environ, TORVANE_THREADS=workers)
                top, secs, rc = peak([sys.executable, "-I", core, "search",
                                      "needle", *paths], env)
                print("%-8s %-7s %-40s %10.0f %8.1f %6d" % (
                    name, workers, core[-40:], top / MIB, secs, rc))
                sys.stdout.flush()


if __name__ == "__main__":
    main()
