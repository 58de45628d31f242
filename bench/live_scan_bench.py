"""The window's live search latency beside the console search.

For a literal and a regular expression, times the window from the change
of the Find text to the installed result (bench/live_scan_bench.cpp, under
the event loop's 15 ms rhythm and the 250 ms debounce) and the console's
`search` of the same pattern over the benchmark corpus, and prints the
window's time less the debounce next to the console's.

    python3 -I tests/toolkit/with_xvfb.py python3 -I bench/live_scan_bench.py \\
        --bench BUILD/bench/live_scan_bench \\
        --console BUILD/console/torvane-console [--corpus DIR] [--runs N]
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus import ensure_corpus  # noqa: E402

PATTERNS = [("literal", "EINVAL", False), ("regex", r"__\w+_t\b", True)]


def console_best(argv, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return best * 1000.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench", required=True)
    ap.add_argument("--console", required=True)
    ap.add_argument("--corpus", help="corpus directory (see corpus.py)")
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    root = str(ensure_corpus(args.corpus))
    print("corpus: %s" % root)
    for name, pattern, regex in PATTERNS:
        out = subprocess.run(
            [args.bench, root, pattern, "1" if regex else "0",
             str(args.runs)], capture_output=True, text=True,
            check=True).stdout.splitlines()
        fields = dict(kv.split("=", 1) for kv in out[0].split())
        console = [args.console, "search", root, pattern]
        if not regex:
            console.append("--no-find-regex")
        console_ms = console_best(console, args.runs)
        debounce = int(fields["debounce_ms"])
        print("%-7s %-12r window t1-t0 best %s ms, median %s ms; "
              "less the debounce: best %d ms, median %d ms; "
              "console search best %.0f ms"
              % (name, pattern, fields["best_ms"], fields["median_ms"],
                 int(fields["best_ms"]) - debounce,
                 int(fields["median_ms"]) - debounce, console_ms))
        print("        window: %s" % out[1])


if __name__ == "__main__":
    main()
