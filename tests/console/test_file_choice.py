"""torvane-console: which files --glob and --gitignore let a search take,
held against git's own answers on generated trees and rule sets."""

import os
import random
import subprocess
import time

from support import ConsoleCase


def git(*args, cwd):
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", HOME=cwd,
               XDG_CONFIG_HOME=os.path.join(cwd, ".xdg"))
    return subprocess.run(["git", *args], cwd=cwd, env=env, check=False,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          input=None)


class FileChoiceCase(ConsoleCase):
    def listed(self, *args, root="t"):
        """The files `search -l` lists under `root`, relative to it."""
        r = self.run_console("search", "-l", *args, root, "")
        self.assertEqual(r.returncode, 0, r.stderr)
        base = root.rstrip("/") + "/"
        return sorted(p[len(base):] for p in r.stdout.decode().splitlines())

    def tree(self, files):
        for rel in files:
            self.write("t/" + rel, b"x\n")


class GlobTest(FileChoiceCase):
    FILES = ["a.py", "b.txt", "src/c.py", "src/deep/d.py", "src/deep/e.txt",
             "doc/f.md", "vendor/g.py", "x.py/inner.txt"]

    def test_including_and_excluding_globs(self):
        self.tree(self.FILES)
        cases = [
            (["-g", "*.py"], ["a.py", "src/c.py", "src/deep/d.py", "vendor/g.py",
                              "x.py/inner.txt"]),
            (["-g", "/*.py"], ["a.py", "x.py/inner.txt"]),
            (["-g", "src/**/*.txt"], ["src/deep/e.txt"]),
            (["-g", "!vendor/"], [f for f in self.FILES if not f.startswith("vendor/")]),
            (["-g", "*.py", "-g", "!src/deep"], ["a.py", "src/c.py", "vendor/g.py",
                                                 "x.py/inner.txt"]),
            (["--glob=*.md", "--glob", "*.txt"], ["b.txt", "doc/f.md", "src/deep/e.txt",
                                                  "x.py/inner.txt"]),
            (["-g", "?.txt"], ["b.txt", "src/deep/e.txt"]),
            (["-g", "[ab].*"], ["a.py", "b.txt"]),
            (["-g", "doc/"], ["doc/f.md"]),
            (["-g", "src/deep/"], ["src/deep/d.py", "src/deep/e.txt"]),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.listed(*args), sorted(expected))

    def test_globs_choose_the_files_of_a_replace_too(self):
        self.tree(["a.py", "b.txt"])
        r = self.run_console("replace", self.path("t"), "x", "y", "-g", "*.py",
                             "--apply")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual((self.read("t/a.py"), self.read("t/b.txt")), (b"y\n", b"x\n"))

    def test_a_file_root_is_searched_whatever_the_globs(self):
        self.tree(["a.txt"])
        r = self.run_console("search", "-g", "*.py", self.path("t/a.txt"), "x")
        self.assertEqual(r.stdout, self.path("t/a.txt").encode() + b":1: x\n")

    def test_a_malformed_glob_is_an_error_before_anything_is_written(self):
        self.tree(["a.py"])
        for args in (["-g", "[ab"], ["-g", "a\\"], ["-g", ""], ["-g"]):
            with self.subTest(args=args):
                r = self.run_console("replace", self.path("t"), "x", "y",
                                     "--apply", *args)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, b"")
                self.assertNotEqual(r.stderr, b"")
                self.assertEqual(self.read("t/a.py"), b"x\n")
                self.assertEqual(self.backup_dirs(), [])


class GitignoreTest(FileChoiceCase):
    def test_rules_of_every_level(self):
        self.tree(["keep.txt", "a.log", "important.log", "tmp/x.txt",
                   "tmp/keep.txt", "src/gen/out.c", "src/main.c", "src/b.log",
                   "docs/build.txt", "excluded.txt", "only-here.txt"])
        os.mkdir(self.path("t/.git"))
        os.makedirs(self.path("t/.git/info"))
        self.write("t/.git/info/exclude", b"excluded.txt\n")
        self.write("t/.gitignore", b"*.log\n!important.log\ntmp/\n!tmp/keep.txt\n")
        self.write("t/src/.gitignore", b"gen/\n!b.log\n")
        self.write("t/docs/.ignore", b"build.txt\n")
        self.write("t/.ignore", b"!excluded.txt\nonly-here.txt\n")
        self.assertEqual(self.listed("--gitignore"), [
            "excluded.txt",       # kept by .ignore over info/exclude
            "important.log",      # re-included
            "keep.txt",
            "src/b.log",          # re-included one level down
            "src/main.c",
        ])
        # Without the switch every file is searched, as always.
        self.assertEqual(len(self.listed()), 11)

    def test_a_root_below_the_top_takes_the_rules_above_it(self):
        self.tree(["sub/a.txt", "sub/b.tmp"])
        os.mkdir(self.path("t/.git"))
        self.write("t/.gitignore", b"*.tmp\n/sub/a.txt\n")
        self.assertEqual(self.listed("--gitignore", root="t/sub"), [])
        self.assertEqual(self.listed(root="t/sub"), ["a.txt", "b.tmp"])

    def test_bad_ignore_files_are_warned_about_and_taken_as_empty(self):
        self.tree(["a.txt", "d/b.txt", "e/c.txt"])
        self.write("t/d/.gitignore", b"b.txt\n\0binary\n")
        os.mkdir(self.path("t/e/.gitignore"))
        r = self.run_console("search", "--gitignore", "-l", "t", "x")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"t/a.txt\nt/d/b.txt\nt/e/c.txt\n")
        self.assertIn(b"warning: t/d/.gitignore: ignore file not read", r.stderr)
        self.assertIn(b"warning: t/e/.gitignore: ignore file not read", r.stderr)

    def test_pathological_patterns_finish_quickly(self):
        self.tree(["a" * 60 + "/" + "b" * 60 + ".txt"])
        rules = b"".join(b"**/" * n + b"*a*a*a*a*a*a*a*a*a*a*a*x\n" for n in range(1, 200))
        self.write("t/.gitignore", rules)
        start = time.monotonic()
        self.assertEqual(len(self.listed("--gitignore")), 1)
        self.assertLess(time.monotonic() - start, 5)


# Words the generated trees and rules are made of.
NAMES = ["a", "b", "ab", "x.py", "y.txt", "d1", "d2", "sub", "z.log"]
PATTERNS = ["a", "b", "*.py", "*.txt", "d*", "?", "?.txt", "[ab]", "[!a]*",
            "**/x.py", "d1/**", "d1/**/y.txt", "**/sub", "sub/", "/a", "/d2/",
            "d2/*", "*/sub/*", "a/**/b", "**", "*", "ab*", "\\!a", "z.*",
            "[a-b]*", "*/a", "d1/*/y.txt", "a**/b", "**/d2/**", "?.py "]


class AgreesWithGit(FileChoiceCase):
    """Generated trees and rule sets: a file is searched exactly when git
    (check-ignore on the file and each directory above it) does not ignore
    it."""

    def random_tree(self, rng, top, depth=0):
        files = []
        for name in rng.sample(NAMES, rng.randint(2, 5)):
            rel = os.path.join(top, name) if top else name
            if depth < 3 and rng.random() < 0.45:
                files += self.random_tree(rng, rel, depth + 1)
            else:
                files.append(rel)
        return files

    def random_rules(self, rng):
        lines = []
        for _ in range(rng.randint(1, 6)):
            p = rng.choice(PATTERNS)
            if rng.random() < 0.25:
                p = "!" + p
            if rng.random() < 0.1:
                p += "/"
            lines.append(p)
        if rng.random() < 0.2:
            lines.append("# a comment")
        return ("\n".join(lines) + "\n").encode()

    def test_against_git_check_ignore(self):
        rng = random.Random(34)
        for round_ in range(40):
            with self.subTest(round=round_):
                top = self.path("r%d" % round_)
                os.mkdir(top)
                files = self.random_tree(rng, "")
                for rel in files:
                    p = os.path.join(top, rel)
                    os.makedirs(os.path.dirname(p), exist_ok=True)
                    with open(p, "wb") as f:
                        f.write(b"x\n")
                dirs = sorted({os.path.dirname(f) for f in files} - {""})
                self.assertEqual(git("init", "-q", cwd=top).returncode, 0)
                for d in [""] + dirs:
                    if rng.random() < 0.5:
                        with open(os.path.join(top, d, ".gitignore"), "wb") as f:
                            f.write(self.random_rules(rng))
                with open(os.path.join(top, ".git", "info", "exclude"), "wb") as f:
                    f.write(self.random_rules(rng) if rng.random() < 0.4 else b"")
                # Every file and directory.
                paths = files + dirs
                r = subprocess.run(
                    ["git", "check-ignore", "--no-index", "--stdin", "-z", "-v", "-n"],
                    cwd=top, input=b"\0".join(p.encode() for p in paths) + b"\0",
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    env=dict(os.environ, GIT_CONFIG_NOSYSTEM="1", HOME=top))
                self.assertIn(r.returncode, (0, 1), r.stderr)
                fields = r.stdout.split(b"\0")
                ignored = set()
                for i in range(0, len(fields) - 3, 4):
                    source, pattern, path = fields[i], fields[i + 2], fields[i + 3]
                    if source and not pattern.startswith(b"!"):
                        ignored.add(path.decode())

                def left_out(rel):
                    parts = rel.split("/")
                    return any("/".join(parts[:k]) in ignored
                               for k in range(1, len(parts) + 1))

                expected = sorted(f for f in files if not left_out(f))
                rules = {d: open(os.path.join(top, d, ".gitignore")).read()
                         for d in [""] + dirs
                         if os.path.exists(os.path.join(top, d, ".gitignore"))}
                self.assertEqual(self.listed("--gitignore", root=top), expected,
                                 rules)
