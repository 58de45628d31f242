"""Times the grouped scan (replace mode) beside the console's search.

Runs bench/scan_bench.cpp's program (scan_groups in replace mode) and
`torvane-console search` on the same pattern over the benchmark corpus, each
as a separate process, and prints the best wall time of each and their
ratio, on every core and with TORVANE_THREADS=1, with the speed-up of each.
By default the pattern is the candidate whose match count in the corpus is
closest to a thousand.

    python3 -I bench/scan_bench.py --scan-bench BUILD/bench/scan_bench \\
        --console BUILD/console/torvane-console [--corpus DIR] [--pattern P]
        [--runs N]
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus import ensure_corpus  # noqa: E402

CANDIDATES = ["Deprecated", "__nonnull", "__slots__", "frozenset", "__THROW",
              "EINVAL", "SIGINT", "deprecated"]
TARGET = 1000


def run_best(argv, runs, threads=None):
    """Best wall time of `runs` runs of argv (with TORVANE_THREADS=threads,
    or unset), and the last run's output."""
    env = dict(os.environ)
    env.pop("TORVANE_THREADS", None)
    if threads is not None:
        env["TORVANE_THREADS"] = str(threads)
    best = None
    out = ""
    for _ in range(runs):
        start = time.perf_counter()
        proc = subprocess.run(argv, stdout=subprocess.PIPE, env=env,
                              stderr=subprocess.DEVNULL, check=False)
        took = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit("failed (%d): %s" % (proc.returncode, " ".join(argv)))
        out = proc.stdout.decode("utf-8", "replace")
        best = took if best is None else min(best, took)
    return best, out


def scan_fields(out):
    return dict(kv.split("=", 1) for kv in out.split())


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--scan-bench", required=True)
    ap.add_argument("--console", required=True)
    ap.add_argument("--corpus", help="corpus directory (see corpus.py)")
    ap.add_argument("--pattern")
    ap.add_argument("--repl", default="REPLACED")
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()

    root = str(ensure_corpus(args.corpus))
    pattern = args.pattern
    if pattern is None:
        counts = {}
        for cand in CANDIDATES:
            _, out = run_best([args.scan_bench, root, cand, args.repl, "1"], 1)
            counts[cand] = int(scan_fields(out)["matches"])
        pattern = min(counts, key=lambda c: abs(counts[c] - TARGET))

    print("corpus: %s; %d hardware threads; load average %.1f" % (
        root, os.cpu_count() or 1, os.getloadavg()[0]))
    times = {}
    for threads, label in ((None, "every core"), (1, "one thread")):
        scan_s, _ = run_best(
            [args.scan_bench, root, pattern, args.repl, "1"], args.runs,
            threads)
        _, out = run_best(
            [args.scan_bench, root, pattern, args.repl, str(args.runs)], 1,
            threads)
        fields = scan_fields(out)
        console_s, hits = run_best([args.console, "search", root, pattern],
                                   args.runs, threads)
        times[label] = (scan_s, console_s)
        print("%s: pattern %r, %s matches in %s of %s files (console: %d "
              "lines)" % (label, pattern, fields["matches"], fields["groups"],
                          fields["files"], hits.count("\n")))
        print("  scan_groups (replace mode), process: %.4f s" % scan_s)
        print("  scan_groups (replace mode), in-process: %s s"
              % fields["best_s"])
        print("  torvane-console search, process:   %.4f s" % console_s)
        print("  ratio scan/console: %.2f" % (scan_s / console_s))
    (scan_n, console_n), (scan_1, console_1) = (times["every core"],
                                                times["one thread"])
    print("speed-up on every core: scan %.2fx, console search %.2fx" % (
        scan_1 / scan_n, console_1 / console_n))


if __name__ == "__main__":
    main()
