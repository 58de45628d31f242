"""Times `torvane-console search` against ripgrep (one thread) and GNU grep
on the benchmark corpus, checks that all three report the same lines, and
measures the peak memory of our search.

    python3 -I bench/search_bench.py [--console PATH] [--corpus DIR]
                                     [--runs N]

Every pattern matches fewer lines than the search's 5,000-hit cap, so no
search ends early. Each tool runs once to warm the page cache, then --runs
times; the median is reported with its ratio to rg -j1.
"""

import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus import ensure_corpus  # noqa: E402

MIB = 1024 * 1024
HIT_CAP = 5000


class Pattern:
    def __init__(self, name, text, target, icase=False, grep_mode="-E"):
        self.name = name
        self.text = text
        self.target = target  # highest acceptable ratio to rg -j1
        self.icase = icase
        self.grep_mode = grep_mode  # -F, -E or -P: the same meaning as ours


PATTERNS = [
    Pattern("rare literal", "PyErr_SetFromErrno", 1.0, grep_mode="-F"),
    Pattern("common literal", "NotImplementedError", 1.2, grep_mode="-F"),
    Pattern("icase literal", "utf-8", 1.0, icase=True, grep_mode="-F"),
    Pattern("required literal", r"class\s+\w+Error\b", 1.2),
    Pattern("no literal", r"\b[A-Z]+[0-9]+[a-z]+\b", 1.0),
    Pattern("alternation", "malloc|calloc|realloc", 1.2),
]


def tool_argv(tool, console, pattern, corpus):
    icase = ["-i"] if pattern.icase else []
    if tool == "ours":
        return [console, "search", corpus, pattern.text] + icase
    if tool == "rg":
        # Bytes, not Unicode: \w, \s, \b and case folding are ASCII only,
        # as in our grammar.
        # No transcoding either: a byte-order mark stays part of its line.
        return [shutil.which("rg"), "-j1", "-n", "--no-heading", "-uu",
                "--encoding", "none"] + icase + ["(?-u)" + pattern.text,
                                                 corpus]
    return [shutil.which("grep"), "-rnI", pattern.grep_mode] + icase + \
        [pattern.text, corpus]


def run(argv, out_path):
    """Runs argv with stdout to out_path; returns (seconds, peak KiB)."""
    env = dict(os.environ, LC_ALL="C")
    actions = [
        (os.POSIX_SPAWN_OPEN, 1, out_path,
         os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600),
        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
    ]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    # grep exits with 1 when nothing matched.
    if code not in (0, 1):
        raise RuntimeError("%s exited with %d" % (argv[0], code))
    return elapsed, usage.ru_maxrss


LINE_RE = re.compile(rb"^(.*?):(\d+):(.*)$", re.S)


def hits(path, ours):
    """The (path, line number, text) triples of one tool's output."""
    result = set()
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n"):
            if not raw:
                continue
            m = LINE_RE.match(raw)
            if m is None:
                raise RuntimeError("unparsed output line: %r" % raw[:200])
            text = m.group(3)
            if ours:
                if not text.startswith(b" "):
                    raise RuntimeError("unexpected output line: %r" % raw[:200])
                text = text[1:]
            result.add((m.group(1), int(m.group(2)), text))
    return result


def largest_file(corpus):
    size = 0
    for dirpath, _, files in os.walk(corpus):
        for name in files:
            size = max(size, os.path.getsize(os.path.join(dirpath, name)))
    return size


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--console", default=os.path.join(
        "build", "console", "torvane-console"))
    ap.add_argument("--corpus", default=None)
    ap.add_argument("--runs", type=int, default=7)
    args = ap.parse_args(argv[1:])

    console = os.path.abspath(args.console)
    corpus = ensure_corpus(args.corpus)
    memory_target = 3 * largest_file(corpus) + 32 * MIB
    tools = ["ours", "rg", "grep"]
    failures = []
    scratch = tempfile.mkdtemp(prefix="torvane-bench.")
    try:
        print("corpus %s" % corpus)
        print("%-18s %9s %9s %9s %7s %6s  %s" % (
            "pattern", "ours", "rg -j1", "grep", "ratio", "target", "lines"))
        peak = 0
        for p in PATTERNS:
            outs = {t: os.path.join(scratch, t + ".out") for t in tools}
            argvs = {t: tool_argv(t, console, p, corpus) for t in tools}
            times = {t: [] for t in tools}
            for t in tools:
                run(argvs[t], outs[t])  # warm-up
            # Round-robin, so that a burst of load elsewhere on the machine
            # falls on all tools alike.
            for _ in range(args.runs):
                for t in tools:
                    seconds, kib = run(argvs[t], outs[t])
                    times[t].append(seconds)
                    if t == "ours":
                        peak = max(peak, kib * 1024)
            medians = {t: statistics.median(times[t]) for t in tools}
            outputs = {t: hits(outs[t], t == "ours") for t in tools}
            ratio = medians["ours"] / medians["rg"]
            n = len(outputs["ours"])
            print("%-18s %8.3fs %8.3fs %8.3fs %7.2f %6.1f  %d" % (
                p.name, medians["ours"], medians["rg"], medians["grep"],
                ratio, p.target, n))
            if n >= HIT_CAP:
                failures.append("%s: %d lines reach the hit cap" % (p.name, n))
            for other in ("rg", "grep"):
                if outputs[other] != outputs["ours"]:
                    only_ours = len(outputs["ours"] - outputs[other])
                    only_other = len(outputs[other] - outputs["ours"])
                    failures.append("%s: %d lines only ours, %d only %s" % (
                        p.name, only_ours, only_other, other))
            if ratio > p.target:
                failures.append("%s: ratio %.2f over %.1f" % (
                    p.name, ratio, p.target))
        print("peak memory of our search: %.1f MiB (target under %.1f MiB)" % (
            peak / MIB, memory_target / MIB))
        if peak >= memory_target:
            failures.append("peak memory over target")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    if not failures:
        print("all outputs agree; all targets met")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
