"""Times `torvane-console search` on every core and on one
(TORVANE_THREADS=1) against ripgrep (at its default thread count and with
-j1), ugrep (at its default) and GNU grep on the benchmark corpus and on a
tree of 500,000 small files, checks that all of them report the same
lines, and measures the peak memory of our search on every core and on one.

    python3 -I bench/search_bench.py [--console PATH] [--before PATH]
                                     [--corpus DIR]
                                     [--small DIR] [--no-small]
                                     [--runs N] [--only NAME]

--corpus is the corpus's directory (see corpus.py), --small the small-file
tree's (made there once; default $TORVANE_BENCH_SMALL, else
build/bench-small). Every pattern matches fewer lines than the search's
5,000-hit cap, so no search ends early. Each tool runs once to warm the
page cache, then --runs times, round-robin; the median is reported. "ratio"
is ours against rg, both at their default thread counts; "ratio -j1" is
ours on one thread against rg -j1. The load average is printed before and
after each table: the machine's other work slows all tools alike only
while it stays level.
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
from corpus import ensure_corpus, ensure_small_tree  # noqa: E402

MIB = 1024 * 1024
HIT_CAP = 5000


# The highest acceptable ratio, for both columns.
TARGET = 1.0


class Pattern:
    def __init__(self, name, text, icase=False, grep_mode="-E"):
        self.name = name
        self.text = text
        self.icase = icase
        self.grep_mode = grep_mode  # -F, -E or -P: the same meaning as ours


PATTERNS = [
    Pattern("rare literal", "PyErr_SetFromErrno", grep_mode="-F"),
    Pattern("common literal", "NotImplementedError", grep_mode="-F"),
    Pattern("many-line literal", "static_assert", grep_mode="-F"),
    Pattern("icase literal", "utf-8", icase=True, grep_mode="-F"),
    Pattern("icase with _", "thread_local", icase=True, grep_mode="-F"),
    Pattern("required literal", r"class\s+\w+Error\b"),
    Pattern("no literal", r"\b[A-Z]+[0-9]+[a-z]+\b"),
    Pattern("class repeat", r"0x[0-9a-fA-F]{16}"),
    Pattern("alternation", "malloc|calloc|realloc"),
    Pattern("3 alternatives", "obsolete|legacy|superseded"),
]

# On the small-file tree: a literal in one file of a thousand, and a
# pattern whose literal part is in every file.
SMALL_PATTERNS = [
    Pattern("small: rare literal", "needle", grep_mode="-F"),
    Pattern("small: regex", r"of [0-9]*7777\b"),
]

TOOLS = ["ours", "ours -j1", "rg", "rg -j1", "ugrep", "grep"]
# With --before: an earlier build of ours, timed in the same rounds.
BEFORE_TOOLS = ["before", "before -j1"]


def ours_like(tool):
    return tool.split()[0] in ("ours", "before")


def tool_argv(tool, consoles, pattern, corpus):
    icase = ["-i"] if pattern.icase else []
    if ours_like(tool):
        return [consoles[tool.split()[0]], "search", corpus,
                pattern.text] + icase
    if tool.startswith("rg"):
        # Bytes, not Unicode: \w, \s, \b and case folding are ASCII only,
        # as in our grammar.
        # No transcoding either: a byte-order mark stays part of its line.
        threads = ["-j1"] if tool == "rg -j1" else []
        return [shutil.which("rg")] + threads + [
            "-n", "--no-heading", "-uu", "--encoding", "none"] + icase + [
                "(?-u)" + pattern.text, corpus]
    if tool == "ugrep":
        # -U: byte patterns, no Unicode classes; -I: binary files skipped.
        return [shutil.which("ugrep"), "-rnIU", "--color=never",
                pattern.grep_mode] + icase + [pattern.text, corpus]
    return [shutil.which("grep"), "-rnI", pattern.grep_mode] + icase + \
        [pattern.text, corpus]


def tool_env(tool):
    env = dict(os.environ, LC_ALL="C")
    env.pop("TORVANE_THREADS", None)
    if ours_like(tool) and tool.endswith("-j1"):
        env["TORVANE_THREADS"] = "1"
    return env


def run(argv, out_path, env):
    """Runs argv with stdout to out_path; returns the seconds it took."""
    actions = [
        (os.POSIX_SPAWN_OPEN, 1, out_path,
         os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600),
        (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
    ]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
    _, status, _ = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    # grep exits with 1 when nothing matched.
    if code not in (0, 1):
        raise RuntimeError("%s exited with %d" % (argv[0], code))
    return elapsed


def peak_bytes(argv, out_path, env, scratch):
    """Runs argv under GNU time and returns its peak resident size. The
    spawn's own figure would not do: a child's peak counts the pages it
    shared with this (much larger) process before it ran argv."""
    report = os.path.join(scratch, "time.out")
    run([shutil.which("time"), "-f", "%M", "-o", report] + argv, out_path,
        env)
    with open(report) as f:
        return int(f.read().split()[-1]) * 1024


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


def uptime():
    with open("/proc/loadavg") as f:
        return "load average " + ", ".join(f.read().split()[:3])


def run_table(label, consoles, tree, patterns, runs, only, scratch, peaks,
              failures):
    """Times every tool on each of `patterns` over `tree`, printing one row
    per pattern; adds the peak memory of ours (and of the build before) to
    `peaks` and what missed a target to `failures`."""
    tools = TOOLS + (BEFORE_TOOLS if "before" in consoles else [])
    print("%s %s; %d hardware threads; %s" % (
        label, tree, os.cpu_count() or 1, uptime()))
    before_head = " %7s %9s" % ("before", "before -j1") \
        if "before" in consoles else ""
    print("%-20s %s %7s %9s%s  %s" % (
        "pattern", " ".join("%9s" % t for t in tools), "ratio",
        "ratio -j1", before_head, "lines"))
    for p in patterns:
        if only and p.name != only:
            continue
        outs = {t: os.path.join(scratch, t.replace(" ", "") + ".out")
                for t in tools}
        argvs = {t: tool_argv(t, consoles, p, tree) for t in tools}
        envs = {t: tool_env(t) for t in tools}
        times = {t: [] for t in tools}
        for t in tools:
            run(argvs[t], outs[t], envs[t])  # warm-up
            if t in peaks:
                peaks[t] = max(peaks[t], peak_bytes(argvs[t], outs[t],
                                                    envs[t], scratch))
        # Round-robin, so that a burst of load elsewhere on the machine
        # falls on all tools alike.
        for _ in range(runs):
            for t in tools:
                times[t].append(run(argvs[t], outs[t], envs[t]))
        medians = {t: statistics.median(times[t]) for t in tools}
        outputs = {t: hits(outs[t], ours_like(t)) for t in tools}
        ratio = medians["ours"] / medians["rg"]
        ratio1 = medians["ours -j1"] / medians["rg -j1"]
        before_ratios = " %7.2f %9.2f" % (
            medians["before"] / medians["rg"],
            medians["before -j1"] / medians["rg -j1"]) \
            if "before" in consoles else ""
        n = len(outputs["ours"])
        print("%-20s %s %7.2f %9.2f%s  %d" % (
            p.name, " ".join("%8.3fs" % medians[t] for t in tools),
            ratio, ratio1, before_ratios, n))
        sys.stdout.flush()
        if n >= HIT_CAP:
            failures.append("%s: %d lines reach the hit cap" % (p.name, n))
        for other in tools[1:]:
            if outputs[other] != outputs["ours"]:
                only_ours = len(outputs["ours"] - outputs[other])
                only_other = len(outputs[other] - outputs["ours"])
                failures.append("%s: %d lines only ours, %d only %s" % (
                    p.name, only_ours, only_other, other))
        for name, r in (("ratio", ratio), ("ratio -j1", ratio1)):
            if r > TARGET:
                failures.append("%s: %s %.2f over %.1f" % (
                    p.name, name, r, TARGET))
    print("(%s)" % uptime())


def print_peaks(where, peaks, consoles):
    for name in consoles:
        print("peak memory of %s's search on %s: %.1f MiB on every core, "
              "%.1f MiB on one thread" % (
                  name, where, peaks[name] / MIB, peaks[name + " -j1"] / MIB))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--console", default=os.path.join(
        "build", "console", "torvane-console"))
    ap.add_argument("--before", default=None,
                    help="an earlier build of torvane-console to time "
                    "beside this one")
    ap.add_argument("--corpus", default=None)
    ap.add_argument("--small", default=None)
    ap.add_argument("--no-small", action="store_true",
                    help="leave out the small-file tree")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--only", default=None,
                    help="run only the pattern of this name")
    args = ap.parse_args(argv[1:])

    consoles = {"ours": os.path.abspath(args.console)}
    if args.before:
        consoles["before"] = os.path.abspath(args.before)
    corpus = ensure_corpus(args.corpus)
    threads = os.cpu_count() or 1
    memory_target = 64 * MIB + 3 * threads * largest_file(corpus)
    failures = []
    peaks = {t: 0 for t in ["ours", "ours -j1"] + BEFORE_TOOLS}
    scratch = tempfile.mkdtemp(prefix="torvane-bench.")
    try:
        run_table("corpus", consoles, corpus, PATTERNS, args.runs, args.only,
                  scratch, peaks, failures)
        print_peaks("the corpus", peaks, consoles)
        print("(target under %.1f MiB on every core)" % (memory_target / MIB))
        if peaks["ours"] >= memory_target:
            failures.append("peak memory over target")
        if not args.no_small:
            small = ensure_small_tree(args.small)
            peaks = {t: 0 for t in peaks}
            run_table("small files", consoles, small, SMALL_PATTERNS,
                      args.runs, args.only, scratch, peaks, failures)
            print_peaks("the small files", peaks, consoles)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    if not failures:
        print("all outputs agree; all targets met")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
