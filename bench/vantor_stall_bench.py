"""The frame-stall figure of the vantor-crateseek window: makes a folder of
archives that the real core takes about ten seconds to search (one small
zip first, then large tar.gz files), and runs vantor_stall_bench on it.

    python3 -I tests/toolkit/with_xvfb.py \\
        python3 -I bench/vantor_stall_bench.py build/bench/vantor_stall_bench [N]

N is the number of large archives (default 18). Prints the bench's lines.
"""

import gzip
import io
import os
import subprocess
import sys
import tarfile
import tempfile
import zipfile


def tar_of(name, data):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w") as t:
        info = tarfile.TarInfo(name)
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
    return buf.getvalue()


def main(argv):
    bench = argv[0]
    count = int(argv[1]) if len(argv) > 1 else 18
    with tempfile.TemporaryDirectory(prefix="vantor-stall.") as tmp:
        root = os.path.join(tmp, "archives")
        os.mkdir(root)
        with zipfile.ZipFile(os.path.join(root, "a-first.zip"), "w") as z:
            z.writestr("early.txt", "the Needle comes early\n")
        hay = b"".join(b"hay %d with some more words on the line\n" % k
                       for k in range(600000)) + b"Needle late\n"
        slow = gzip.compress(tar_of("late.txt", hay), 1)
        for n in range(count):
            with open(os.path.join(root, "b-%03d.tar.gz" % n), "wb") as f:
                f.write(slow)
        out = subprocess.run([bench, root, "Needle"], capture_output=True,
                             text=True, env=dict(os.environ, TMPDIR=tmp))
        sys.stdout.write(out.stdout)
        sys.stderr.write(out.stderr)
        return out.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
