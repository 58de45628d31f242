"""--progress, the switch a window passes: the text output gains record
lines (each beginning with the record separator 0x1E) that mark each hit's
match and count what was done, hits come input by input as they are final,
and taking the records out leaves exactly what a run without the switch
prints. Without the switch nothing changes."""

import gzip
import os
import subprocess

from support import BIN, CrateseekTest, tar_bytes, zip_bytes

RS = b"\x1e"


def split(out):
    """(text lines, records) of a --progress output, each record the list
    of its tab-separated fields after the separator, and each text line
    paired with the mark record just before it (or None)."""
    lines, records, mark = [], [], None
    for line in out.splitlines(keepends=True):
        if line.startswith(RS):
            fields = line[1:].rstrip(b"\n").split(b"\t")
            records.append(fields)
            mark = fields if fields[0] == b"mark" else mark
            continue
        lines.append((line, mark))
        mark = None
    return lines, records


class Progress(CrateseekTest):
    def corpus(self):
        for n in range(6):
            body = b"".join(b"  lead %d: Needle and needle, \xc3\xa9 needle\n"
                            % k for k in range(n + 1))
            entries = [("doc%d.txt" % n, body), ("Needle-name.txt", b"x\n")]
            if n % 2:
                self.put("a/t%d.tar.gz" % n, gzip.compress(tar_bytes(entries)))
            else:
                self.put("a/z%d.zip" % n, zip_bytes(entries))
        return os.path.join(self.dir, "a")

    def test_records_are_all_that_is_added(self):
        root = self.corpus()
        for args in (["search", "-i", "needle", root],
                     ["search", "-e", "N(ee)dle", root, "--max-results", "7"],
                     ["list", root],
                     ["search", "nothing-like-this", root]):
            with self.subTest(args=args):
                plain = self.run_cs(*args)
                marked = self.run_cs(*args, "--progress")
                self.assertEqual(marked.returncode, plain.returncode)
                self.assertEqual(marked.stderr, plain.stderr)
                lines, records = split(marked.stdout)
                self.assertEqual(b"".join(line for line, _ in lines),
                                 plain.stdout)
                progress = [r for r in records if r[0] == b"progress"]
                self.assertTrue(progress)
                for r in progress:
                    self.assertEqual(len(r), 5)
                    members, size, done, inputs = map(int, r[1:])
                    self.assertLessEqual(done, 6)
                    self.assertEqual(inputs, 6)
                # The counts only grow.
                counts = [tuple(map(int, r[1:4])) for r in progress]
                self.assertEqual(counts, sorted(counts))

    def test_each_hit_line_marks_its_own_match(self):
        root = self.corpus()
        out = self.run_cs("search", "-i", "needle", root, "--progress").stdout
        lines, _ = split(out)
        self.assertEqual(len(lines), 3 * 21 + 6)  # contents, then names
        for line, mark in lines:
            self.assertIsNotNone(mark, line)
            start, end = int(mark[1]), int(mark[2])
            self.assertEqual(line[start:end].lower(), b"needle", line)
            # The column the line names is where the mark is, past the
            # stripped lead of two spaces.
            head = line.split(b": ", 1)[0].split(b":")
            if len(head) == 3:
                text = line[len(b":".join(head)) + 2:].decode()
                column = int(head[2]) - 3
                self.assertEqual(len(text[:column].encode()),
                                 start - len(b":".join(head)) - 2)

    def test_hits_come_before_the_run_ends(self):
        # Two inputs: a small one, then one that takes the run a while.
        self.put("b/first.zip", zip_bytes([("a.txt", b"Needle early\n")]))
        slow = b"".join(b"hay %d\n" % k for k in range(1500000)) + b"Needle\n"
        self.put("b/second.tar.gz", gzip.compress(tar_bytes([("b.txt", slow)])))
        env = dict(self.env, TORVANE_THREADS="1")
        proc = subprocess.Popen(
            [BIN, "search", "-e", r"(hay \d+ )*Needle",
             os.path.join(self.dir, "b"), "--progress"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            first = proc.stdout.readline()
            while first.startswith(RS):
                first = proc.stdout.readline()
            # The second input is still being searched.
            self.assertIsNone(proc.poll())
        finally:
            rest = proc.stdout.read()
            proc.wait(timeout=120)
        self.assertIn(b"first.zip!a.txt:1:1: Needle early", first)
        self.assertIn(b"second.tar.gz!b.txt", rest)


if __name__ == "__main__":
    import unittest
    unittest.main()
