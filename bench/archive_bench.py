"""The archive helper on big archives: peak memory of a gui-scan over a zip
of about 500 MB unpacked, and the time of a gui-apply that changes one line
of one member of a .tar.gz of source text.

    python3 -I bench/archive_bench.py [--helper build/archive/helper.py]
        [--work DIR] [--corpus DIR] [--zip-mb 500] [--copies 3]

The archives are built once in DIR (default build/bench-archives) and
reused. The zip's members are 5 MB of words drawn from a fixed vocabulary
with a fixed seed (every member is searched); the .tar.gz holds the
benchmark corpus (see corpus.py) --copies times. The helper is the one the
build joined (archive/helper.py alone lacks python/archive_tools.py); run
it with an older helper script as --helper to compare.
"""

import argparse
import io
import os
import random
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus import ensure_corpus  # noqa: E402

MEMBER = 5 << 20  # bytes of text per member: every member is searched
NEEDLE = "zqxneedlezqx"


def text_member(rng, words, size):
    lines, got = [], 0
    while got < size:
        line = " ".join(rng.choice(words) for _ in range(12)) + "\n"
        lines.append(line)
        got += len(line)
    return "".join(lines).encode()[:size]


def build_zip(work, zip_mb):
    path = os.path.join(work, "words-%d.zip" % zip_mb)
    if os.path.exists(path):
        return path
    rng = random.Random(12)
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz")
                     for _ in range(rng.randint(2, 9))) for _ in range(4000)]
    members = [text_member(rng, words, MEMBER) for _ in range(8)]
    count = max(1, (zip_mb << 20) // MEMBER)
    with zipfile.ZipFile(path + ".part", "w", zipfile.ZIP_DEFLATED,
                         compresslevel=1) as zf:
        for k in range(count):
            blob = members[k % len(members)]
            if k == count - 1:
                blob += ("the %s line\n" % NEEDLE).encode()
            zf.writestr("m%04d.txt" % k, blob)
    os.replace(path + ".part", path)
    return path


def build_tar(work, corpus, copies):
    path = os.path.join(work, "corpus-x%d.tar.gz" % copies)
    if os.path.exists(path):
        return path
    with tarfile.open(path + ".part", "w:gz", compresslevel=6) as tf:
        for k in range(copies):
            tf.inodes.clear()  # every copy with its data, not as links
            tf.add(corpus, "copy%d" % k)
        needle = ("one %s line\n" % NEEDLE).encode()
        info = tarfile.TarInfo("needle.txt")
        info.size = len(needle)
        tf.addfile(info, io.BytesIO(needle))
    os.replace(path + ".part", path)
    return path


def run_helper(helper, args, cwd):
    """(stdout, seconds, peak resident KiB) of one helper run."""
    start = time.monotonic()
    p = subprocess.Popen([sys.executable, "-I", "-u", helper] + args,
                         cwd=cwd, stdout=subprocess.PIPE)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = status
    return out.decode("utf-8", "surrogateescape"), \
        time.monotonic() - start, usage.ru_maxrss


def scan_args(root):
    return ["gui-scan", root, NEEDLE, "pin", "1", "0", "0", "1", "0", "1",
            "0", "0"]


def accept_list(scan, root, path):
    """The accept list of a scan over `root` that found one matching
    line."""
    first = {}
    for record in (line.split("\t") for line in scan.splitlines()):
        first.setdefault(record[0], record)
    archive, member, match = first["ARCHIVE"], first["MEMBER"], first["MATCH"]
    with open(path, "w") as f:
        f.write("SELECTED_ONLY\t0\nROOT\t%s\nARCHIVE\t%s\nMEMBER\t%s\t1\n"
                "LINE\t%s\t%s\t%s\n" % (root, "\t".join(archive[1:4]),
                                          member[1], match[1], match[2],
                                          match[4]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--helper", default=os.path.join("build", "archive",
                                                     "helper.py"))
    ap.add_argument("--work", default=os.path.join("build", "bench-archives"))
    ap.add_argument("--corpus", help="corpus directory (see corpus.py)")
    ap.add_argument("--zip-mb", type=int, default=500)
    ap.add_argument("--copies", type=int, default=3)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    zip_path = build_zip(args.work, args.zip_mb)
    tar_path = build_tar(args.work, str(ensure_corpus(args.corpus)),
                         args.copies)

    scan, secs, peak = run_helper(args.helper, scan_args(zip_path), args.work)
    print("gui-scan %s (%d MB unpacked): %.1f s, peak %.0f MB"
          % (os.path.basename(zip_path), args.zip_mb, secs, peak / 1024))

    with tempfile.TemporaryDirectory(dir=args.work) as scratch:
        copy = os.path.join(scratch, os.path.basename(tar_path))
        shutil.copy2(tar_path, copy)
        scan, secs, peak = run_helper(args.helper, scan_args(copy), scratch)
        accepted = os.path.join(scratch, "accept.tsv")
        accept_list(scan, copy, accepted)
        out, secs, peak = run_helper(args.helper, ["gui-apply", accepted],
                                     scratch)
        if not out.startswith("REPORT\t1\t1\t"):
            sys.exit("gui-apply failed: " + out)
        print("gui-apply %s (%.0f MB, one line changed): %.1f s, peak %.0f "
              "MB" % (os.path.basename(tar_path),
                      os.path.getsize(tar_path) / 1e6, secs, peak / 1024))


if __name__ == "__main__":
    main()
