"""Times `torvane-console search --gitignore` on a 500,000-file tree against
the same search without it (the plain walk) and against ripgrep at its
defaults (which honours the ignore files), after checking that the files
chosen are the files git and rg choose.

    python3 -I bench/ignore_bench.py [--console PATH] [--work DIR]
                                     [--runs N] [--libgit2 PROBE]

The tree (500,000 small files in 5,525 directories, a .gitignore at the top
and in every fifth directory of the second level, about a third of the
files ignored) is made once in DIR (default build/bench-ignore). Each
command runs once to warm the page cache, then --runs times, round-robin;
the median of the wall-clock and of the processor time (user + system,
which a busy machine disturbs less) is reported. The pattern matches nothing, so every file that is
chosen is read and searched to its end.

--libgit2 PROBE also times libgit2's git_ignore_path_is_ignored over every
file of the tree (PROBE is bench/ignore_libgit2_probe.c built as its header
says) and checks its answers against git's.
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

PATTERN = "zq9xv7k2"  # in no file
DONE_MARK = ".tree-complete"
EXTS = [".c", ".h", ".py", ".txt", ".log", ".o", ".md", ".tmp"]

TOP_RULES = b"""# what a build leaves
*.o
*.log
!keep*.log
/p3/
p*/q7/
**/r9/**
*.tmp
doc/**/*.txt
"""
LOCAL_RULES = b"f1?.txt\n!f15.txt\n*.md\n"


def make_tree(top):
    if os.path.exists(os.path.join(top, DONE_MARK)):
        return
    shutil.rmtree(top, ignore_errors=True)
    os.makedirs(top)
    subprocess.run(["git", "init", "-q", top], check=True)
    with open(os.path.join(top, ".gitignore"), "wb") as f:
        f.write(TOP_RULES)
    n = 0
    for p in range(20):
        for q in range(25):
            qdir = os.path.join(top, "p%d" % p, "q%d" % q)
            if q % 5 == 0:
                os.makedirs(qdir, exist_ok=True)
                with open(os.path.join(qdir, ".gitignore"), "wb") as f:
                    f.write(LOCAL_RULES)
            for r in range(10):
                rdir = os.path.join(qdir, "r%d" % r)
                os.makedirs(rdir, exist_ok=True)
                for i in range(100):
                    name = ("keep%d" % i if i % 17 == 0 else "f%d" % i) + EXTS[i % len(EXTS)]
                    with open(os.path.join(rdir, name), "wb") as f:
                        f.write(b"line one of %d\nline two\n" % n)
                    n += 1
    open(os.path.join(top, DONE_MARK), "w").close()


def rule_files(top):
    return [os.path.join(d, ".gitignore") for d, dirs, fs in os.walk(top)
            if ".gitignore" in fs and "/.git" not in d + "/"]


def missing_rules(rules):
    """The same rules, each made to match no file of the tree."""
    out = []
    for line in rules.splitlines():
        if line and not line.startswith(b"#"):
            line = line[:-1] + b"-zz/" if line.endswith(b"/") else line + b"-zz"
        out.append(line)
    return b"\n".join(out) + b"\n"


def timed(argv):
    """Wall-clock and processor (user + system) seconds of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def listed(argv, top):
    out = subprocess.run(argv, stdout=subprocess.PIPE, check=False, cwd=top).stdout
    return {os.path.relpath(os.path.join(top, p), top)
            for p in out.decode("utf-8", "surrogateescape").splitlines()}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--console", default="build/console/torvane-console")
    ap.add_argument("--work", default="build/bench-ignore")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--libgit2")
    args = ap.parse_args()
    top = os.path.abspath(args.work)
    console = os.path.abspath(args.console)
    make_tree(top)

    # The same files, three ways. Ours is asked one second-level directory
    # at a time, to stay under the search's cap of 5,000 results, and so is
    # rg: a root given on the command line is searched even when a rule
    # above it would ignore it, by both. Across the whole tree rg is held
    # against git (which lists its .gitignore files; the others skip them).
    ours, rg_by_dir = set(), set()
    for p in range(20):
        for q in range(25):
            root = os.path.join(top, "p%d" % p, "q%d" % q)
            ours |= listed([console, "search", "-l", "--gitignore", root, ""], top)
            rg_by_dir |= listed(["rg", "--files", root], top)
    rg = listed(["rg", "--files", top], top)
    git = listed(["git", "ls-files", "-o", "--exclude-standard"], top)
    git = {p for p in git if not os.path.basename(p).startswith(".")}
    total = sum(len(fs) for d, _, fs in os.walk(top) if "/.git" not in d + "/")
    print("files in the tree: %d; chosen by directory: ours %d, rg %d; "
          "from the top: rg %d, git %d"
          % (total, len(ours), len(rg_by_dir), len(rg), len(git)))
    if ours != rg_by_dir or rg != git:
        print("the chosen files differ: ours-rg %d, rg-ours %d, rg-git %d, git-rg %d"
              % (len(ours - rg_by_dir), len(rg_by_dir - ours), len(rg - git),
                 len(git - rg)))
        return 1

    commands = {
        "ours, plain walk": [console, "search", top, PATTERN],
        "ours --gitignore": [console, "search", "--gitignore", top, PATTERN],
        "rg (defaults)": ["rg", PATTERN, top],
        "rg --no-ignore": ["rg", "--no-ignore", PATTERN, top],
    }
    times = {name: [] for name in commands}
    for name, argv in commands.items():
        timed(argv)
    for _ in range(args.runs):
        for name, argv in commands.items():
            times[name].append(timed(argv))
    # The cost of the rules alone: the same ignore files made to match
    # nothing, so that --gitignore reads every file the plain walk reads.
    saved = {}
    for path in rule_files(top):
        with open(path, "rb") as f:
            saved[path] = f.read()
        with open(path, "wb") as f:
            f.write(missing_rules(saved[path]))
    try:
        name = "ours --gitignore, rules matching nothing"
        argv = commands["ours --gitignore"]
        times[name] = []
        timed(argv)
        for _ in range(args.runs):
            times[name].append(timed(argv))
            times["ours, plain walk"].append(timed(commands["ours, plain walk"]))
    finally:
        for path, rules in saved.items():
            with open(path, "wb") as f:
                f.write(rules)
    commands[name] = argv
    wall = {name: statistics.median(w for w, _ in t) for name, t in times.items()}
    cpu = {name: statistics.median(c for _, c in t) for name, t in times.items()}
    print("%-42s %9s %9s" % ("", "wall", "cpu"))
    for name in commands:
        print("%-42s %7.3f s %7.3f s" % (name, wall[name], cpu[name]))

    def change(a, b, d):
        return 100 * (d[a] / d[b] - 1)
    nothing, plain = "ours --gitignore, rules matching nothing", "ours, plain walk"
    print("rules that match nothing over the plain walk: %+.1f %% wall, %+.1f %% cpu"
          % (change(nothing, plain, wall), change(nothing, plain, cpu)))
    print("--gitignore over the plain walk: %+.1f %% wall"
          % change("ours --gitignore", plain, wall))
    print("--gitignore against rg (defaults): %.2f x wall, %.2f x cpu"
          % (wall["ours --gitignore"] / wall["rg (defaults)"],
             cpu["ours --gitignore"] / cpu["rg (defaults)"]))

    if args.libgit2:
        files = sorted(os.path.relpath(os.path.join(d, f), top)
                       for d, dirs, fs in os.walk(top) if "/.git" not in d + "/"
                       for f in fs if not f.startswith("."))
        r = subprocess.run([args.libgit2, top], input="\n".join(files).encode(),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        print("libgit2 git_ignore_path_is_ignored:", r.stderr.decode().strip())
        said = set(r.stdout.decode().splitlines())
        kept = set(files) - said
        print("libgit2 agrees with git: %s (%d files differ)"
              % (kept == git, len(kept ^ git)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
