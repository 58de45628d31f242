"""The archive helper on big archives: peak memory of a gui-scan over a zip
of about 500 MB unpacked, and the time of a gui-apply that changes one line
of one member of a big .tar.gz.

    python3 -I bench/archive_bench.py [--helper archive/helper.py]
        [--work DIR] [--zip-mb 500] [--tar-mb 250]

The archives are built once in DIR (default build/bench-archives) and
reused. Members are lines of words drawn from a fixed vocabulary with a
fixed seed, so they compress about as well as source text. Run it with an
older helper script as --helper to compare.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

MEMBER = 5 << 20  # bytes of text per member: every member is searched


def text_member(rng, words, size):
    lines, got = [], 0
    while got < size:
        line = " ".join(rng.choice(words) for _ in range(12)) + "\n"
        lines.append(line)
        got += len(line)
    return "".join(lines).encode()[:size]


def build(work, zip_mb, tar_mb):
    """(zip path, .tar.gz path); the needle is in the last member of each."""
    rng = random.Random(12)
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz")
                     for _ in range(rng.randint(2, 9))) for _ in range(4000)]
    members = [text_member(rng, words, MEMBER) for _ in range(8)]
    paths = []
    for name, mb in (("big.zip", zip_mb), ("big.tar.gz", tar_mb)):
        path = os.path.join(work, name.replace(".", "-%d." % mb, 1))
        paths.append(path)
        if os.path.exists(path):
            continue
        count = max(1, (mb << 20) // MEMBER)
        tmp = path + ".part"
        blobs = [members[k % len(members)] for k in range(count - 1)]
        blobs.append(members[0] + b"the needle line\n")
        if name.endswith(".zip"):
            with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED,
                                 compresslevel=1) as zf:
                for k, blob in enumerate(blobs):
                    zf.writestr("m%04d.txt" % k, blob)
        else:
            with tarfile.open(tmp, "w:gz", compresslevel=6) as tf:
                for k, blob in enumerate(blobs):
                    info = tarfile.TarInfo("m%04d.txt" % k)
                    info.size = len(blob)
                    tf.addfile(info, _Reader(blob))
        os.replace(tmp, path)
    return paths


class _Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def read(self, n):
        chunk = self.data[self.pos:self.pos + n]
        self.pos += len(chunk)
        return chunk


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
    return ["gui-scan", root, "needle", "pin", "1", "0", "0", "1", "0", "1",
            "0", "0"]


def accept_list(scan, path):
    """The accept list of a scan that found one matching line."""
    first = {}
    for record in (line.split("\t") for line in scan.splitlines()):
        first.setdefault(record[0], record)
    archive, member, match = first["ARCHIVE"], first["MEMBER"], first["MATCH"]
    with open(path, "w") as f:
        f.write("SELECTED_ONLY\t0\nARCHIVE\t%s\nMEMBER\t%s\t1\n"
                "LINE\t%s\t%s\t%s\n" % ("\t".join(archive[1:4]), member[1],
                                          match[1], match[2], match[4]))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--helper", default=os.path.join(here, os.pardir,
                                                     "archive", "helper.py"))
    ap.add_argument("--work", default=os.path.join("build", "bench-archives"))
    ap.add_argument("--zip-mb", type=int, default=500)
    ap.add_argument("--tar-mb", type=int, default=250)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    zip_path, tar_path = build(args.work, args.zip_mb, args.tar_mb)

    scan, secs, peak = run_helper(args.helper, scan_args(zip_path), args.work)
    print("gui-scan %s (%d MB unpacked): %.1f s, peak %.0f MB"
          % (os.path.basename(zip_path), args.zip_mb, secs, peak / 1024))

    with tempfile.TemporaryDirectory(dir=args.work) as scratch:
        copy = os.path.join(scratch, os.path.basename(tar_path))
        shutil.copy2(tar_path, copy)
        scan, secs, peak = run_helper(args.helper, scan_args(copy), scratch)
        spec = os.path.join(scratch, "accept.tsv")
        accept_list(scan, spec)
        out, secs, peak = run_helper(args.helper, ["gui-apply", spec],
                                     scratch)
        if not out.startswith("REPORT\t1\t1\t"):
            sys.exit("gui-apply failed: " + out)
        print("gui-apply %s (%.0f MB, one line changed): %.1f s, peak %.0f "
              "MB" % (os.path.basename(tar_path),
                      os.path.getsize(tar_path) / 1e6, secs, peak / 1024))


if __name__ == "__main__":
    main()
