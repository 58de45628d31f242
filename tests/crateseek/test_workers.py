"""crateseek searching several archives in worker processes prints exactly
what one process prints: hits in input order, the results cap, warnings
and the summary. The --max-total budget is shared by all workers: what they
take together stays within it."""

import gzip
import json
import os

from support import CrateseekTest, tar_bytes, zip_bytes


class WorkerSearch(CrateseekTest):
    def corpus(self):
        """Fourteen inputs of every kind under one directory, some with many
        hits, one broken, one nested two deep."""
        for n in range(10):
            lines = b"".join(b"needle %d in line %d\nhay\n" % (n, k)
                             for k in range(n * 3))
            entries = [("doc%d.txt" % n, lines), ("empty.txt", b"")]
            if n % 3 == 0:
                self.put("arch/z%02d.zip" % n, zip_bytes(entries))
            elif n % 3 == 1:
                self.put("arch/t%02d.tar.gz" % n, gzip.compress(tar_bytes(entries)))
            else:
                self.put("arch/sub/s%02d.tar" % n, tar_bytes(entries))
        inner = zip_bytes([("deep.txt", b"needle deep\n" * 4)])
        self.put("arch/nest.tar", tar_bytes([("in/inner.zip", inner),
                                             ("top.txt", b"needle top\n")]))
        self.put("arch/broken.zip", b"PK\x03\x04 not really a zip")
        self.put("arch/plain.gz", gzip.compress(b"needle plain\n" * 3))
        self.put("arch/notes.txt", b"needle in a file that is not taken\n")
        return os.path.join(self.dir, "arch")

    def run_with(self, workers, *args):
        env = dict(self.env, TORVANE_THREADS=str(workers))
        proc = self.run_cs(*args, env=env)
        return proc.returncode, proc.stdout, proc.stderr

    def test_same_output_as_one_process(self):
        root = self.corpus()
        missing = os.path.join(self.dir, "missing.zip")
        cases = [
            ["search", "needle", root],
            ["search", "needle", root, "--format", "json"],
            ["search", "needle", root, "--format", "csv", "-C", "1"],
            ["search", "-e", r"needle \d+", missing, root, root],
            # The cap falls inside the fifth archive, and later archives are
            # still opened.
            ["search", "needle", root, "--max-results", "20"],
            ["search", "needle", root, "--max-results", "1"],
            ["search", "nothing-like-this", root],
        ]
        for args in cases:
            one = self.run_with(1, *args)
            for workers in (2, 4, 8):
                self.assertEqual(self.run_with(workers, *args), one,
                                 "%s with %d workers" % (args, workers))
        # The cases above do reach the cap.
        _, out, _ = self.run_with(4, "search", "needle", root,
                                  "--max-results", "20")
        self.assertEqual(out.count(b"\n"), 20)

    def test_the_budget_is_shared(self):
        root = self.corpus()
        _, every, _ = self.run_with(1, "search", "needle", root)
        every = every.splitlines()
        for limit in ("700", "1"):
            for workers in (1, 2, 4, 8):
                with self.subTest(limit=limit, workers=workers):
                    _, out, _ = self.run_with(
                        workers, "search", "needle", root, "--max-total",
                        limit, "--format", "json")
                    doc = json.loads(out)
                    # Each worker may count the member that trips the guard.
                    self.assertLessEqual(doc["stats"]["bytes"],
                                         int(limit) + workers * 600)
                    self.assertIn("max-total-bytes exceeded; stopping "
                                  "(zip-bomb guard)", doc["errors"])
                    _, text, _ = self.run_with(workers, "search", "needle",
                                               root, "--max-total", limit)
                    # Hits of inputs searched before the guard tripped, in
                    # input order.
                    got = text.splitlines()
                    self.assertEqual([h for h in every if h in got], got)

    def test_a_stopped_worker_leaves_no_temporary_files(self):
        root = self.corpus()
        self.run_with(4, "search", "needle", root, "--max-results", "1")
        self.assertEqual(os.listdir(self.tmp), [])


class ThreadSetting(CrateseekTest):
    """TORVANE_THREADS by the console's rule: ASCII digits from 1 to 256;
    any other value set is warned about once, then the default is used."""

    def test_values(self):
        archive = self.put("n.gz", gzip.compress(b"needle\n"))
        default = min(os.cpu_count() or 1, 256)
        for value, taken in (("", True), ("4", True), ("0004", True),
                             ("256", True), ("\u00b2", False),
                             ("\u0664", False), ("0", False), ("257", False),
                             ("-3", False), (" 4", False), ("four", False),
                             ("9" * 5000, False)):
            with self.subTest(value=value[:10]):
                env = dict(self.env, TORVANE_THREADS=value)
                proc = self.run_cs("search", "needle", archive, archive,
                                   env=env)
                self.assertEqual(proc.returncode, 0, proc.err)
                self.assertEqual(proc.out.count("needle"), 2)
                warned = [w for w in self.warnings(proc)
                          if "TORVANE_THREADS" in w]
                want = [] if taken else [
                    'TORVANE_THREADS="%s" is not a whole number from 1 to '
                    '256; using %d thread(s)' % (value[:40], default)]
                self.assertEqual(warned, want)

