"""The install rules end to end: the build is installed into a scratch
DESTDIR, and the programs, manual pages, menu entries and completions are
used from there."""

import gzip
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                ".."))
from fixture import scratch_dir  # noqa: E402

BUILD_DIR = os.environ.get("TORVANE_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("TORVANE_SOURCE_DIR", "")
PROGRAMS = [p for p in os.environ.get("TORVANE_INSTALLED_PROGRAMS",
                                      "").split(":") if p]
VERSION = os.environ.get("TORVANE_VERSION", "")

WINDOWED = {"torvane", "vantor-crateseek"}
COMPLETED = {"torvane", "torvane-console", "crateseek"}
PREFIX = "usr"

# What each program prints for --version.
VERSION_LINES = {
    "torvane": "torvane %s\n",
    "torvane-console": "torvane-console %s\n",
    "vantor-crateseek": "vantor-crateseek 1.0.0\n",
    "crateseek": "vantor-crateseek-console 1.0.0\n",
}

# The help texts whose switches each manual page must describe.
HELP_COMMANDS = {
    "torvane": [["--help"]],
    "torvane-console": [["--help"]],
    "crateseek": [["--help"], ["search", "--help"]],
    "vantor-crateseek": [["--help"]],
}


def run(argv, **kw):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, **kw)


def switches_in(text):
    """Every -x and --long-name that stands as a word in `text`, except on
    lines that show another program's command line."""
    found = set()
    for line in text.splitlines():
        if "python3 -m" in line:
            continue
        found.update(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*)", line))
    return found


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BUILD_DIR or not PROGRAMS:
            raise RuntimeError("TORVANE_BUILD_DIR and "
                               "TORVANE_INSTALLED_PROGRAMS must be set")
        cls.tmp = scratch_dir(cls, "torvane-install-")
        cls.root = os.path.join(cls.tmp, "root")
        env = dict(os.environ, DESTDIR=cls.root)
        done = run(["cmake", "--install", BUILD_DIR, "--prefix", "/" + PREFIX],
                   env=env)
        if done.returncode != 0:
            raise RuntimeError("install failed: " +
                               done.stderr.decode(errors="replace"))
        cls.env = dict(os.environ, TMPDIR=cls.tmp, LC_ALL="C.UTF-8",
                       PATH=cls.path("bin") + os.pathsep + os.environ["PATH"])
        cls.env.pop("DISPLAY", None)

    @classmethod
    def path(cls, *parts):
        return os.path.join(cls.root, PREFIX, *parts)

    def program(self, name):
        return self.path("bin", name)

    def page(self, name):
        return self.path("share", "man", "man1", name + ".1.gz")

    def run_installed(self, argv, cwd=None):
        return run([self.program(argv[0])] + argv[1:], env=self.env,
                   cwd=cwd or self.tmp)

    # -- the tree -------------------------------------------------------

    def test_the_licence_goes_with_the_package(self):
        with open(os.path.join(SOURCE_DIR, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        self.assertTrue(licence.startswith(
            "MIT License\n\nCopyright (c) 2026 The Torvane developers\n"))
        with open(self.path("share", "doc", "torvane", "copyright"),
                  encoding="utf-8") as f:
            copyright_file = f.read()
        self.assertIn("\nCopyright: 2026 The Torvane developers\n"
                      "License: Expat\n", copyright_file)
        # The licence text itself, in the file's continuation lines.
        body = licence.split("\n", 4)[4].strip("\n").split("\n")
        self.assertIn("\n".join(" " + l if l else " ." for l in body),
                      copyright_file)
        with open(self.path("share", "doc", "torvane", "README.md"),
                  encoding="utf-8") as f:
            self.assertIn("MIT licence", f.read())

    def test_installs_exactly_the_programs_and_their_files(self):
        expected = {"share/doc/torvane/README.md",
                    "share/doc/torvane/copyright",
                    "share/doc/torvane/changelog.gz"}
        for p in PROGRAMS:
            expected |= {"bin/" + p, "share/man/man1/%s.1.gz" % p}
            if p in WINDOWED:
                expected |= {"share/applications/%s.desktop" % p,
                             "share/icons/hicolor/scalable/apps/%s.svg" % p}
            if p in COMPLETED:
                expected.add("share/bash-completion/completions/" + p)
        found = set()
        for top, _, files in os.walk(self.root):
            for f in files:
                found.add(os.path.relpath(os.path.join(top, f),
                                          self.path()))
        self.assertEqual(found, expected)
        for p in PROGRAMS:
            self.assertTrue(os.access(self.program(p), os.X_OK), p)
        self.assertIn("torvane-console", PROGRAMS)
        self.assertIn("crateseek", PROGRAMS)

    # -- the programs ---------------------------------------------------

    def test_installed_programs_report_their_version(self):
        for p in PROGRAMS:
            with self.subTest(program=p):
                r = self.run_installed([p, "--version"])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout.decode(),
                                 VERSION_LINES[p].replace("%s", VERSION))

    def test_installed_crateseek_runs_its_script(self):
        r = self.run_installed(["crateseek", "formats"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith(b"zip-family ("), r.stdout)

        work = tempfile.mkdtemp(dir=self.tmp)
        with zipfile.ZipFile(os.path.join(work, "a.zip"), "w") as z:
            z.writestr("src/a.txt", "one\nfind me here\n")
        r = self.run_installed(["crateseek", "search", "find me", "a.zip"],
                               cwd=work)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"a.zip!src/a.txt:2:1: find me here\n")

    def test_installed_console_searches_a_tree(self):
        work = tempfile.mkdtemp(dir=self.tmp)
        with open(os.path.join(work, "notes.txt"), "wb") as f:
            f.write(b"keep\nTODO: install\n")
        r = self.run_installed(["torvane-console", "search", ".", "TODO"],
                               cwd=work)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"./notes.txt:2: TODO: install\n")

    # -- the manual pages -----------------------------------------------

    def test_manual_pages_render_without_warnings(self):
        for p in PROGRAMS:
            with self.subTest(program=p):
                with gzip.open(self.page(p)) as f:
                    source = f.read()
                self.assertNotIn(b"@PROJECT_VERSION@", source)
                g = subprocess.run(["groff", "-ww", "-z", "-man", "-Tutf8"],
                                   input=source, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
                self.assertEqual((g.returncode, g.stderr), (0, b""))
                # Narrow terminals too: a word too long for the line is a
                # warning.
                for width in ("60", "80"):
                    m = run(["man", "--warnings=w", "-l", self.page(p)],
                            env=dict(self.env, MANPAGER="cat",
                                     MANWIDTH=width))
                    self.assertEqual((m.returncode, m.stderr), (0, b""))
                    self.assertRegex(m.stdout.decode(),
                                     r"NAME\n\s+%s - " % re.escape(p))

    def test_manual_pages_describe_every_switch_of_the_help(self):
        for p in PROGRAMS:
            with gzip.open(self.page(p)) as f:
                source = f.read()
            # Wide lines, so that no word is broken at a line end.
            text = subprocess.run(
                ["groff", "-man", "-Tascii", "-P-cbou", "-rLL=1000n"],
                input=source, stdout=subprocess.PIPE,
                check=True).stdout.decode()
            described = switches_in(text)
            for argv in HELP_COMMANDS[p]:
                with self.subTest(program=p, help=argv):
                    r = self.run_installed([p] + argv)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    missing = switches_in(r.stdout.decode()) - described
                    self.assertEqual(missing, set())

    def switch_table(self, program):
        """Every switch the program's own table (in its source) names."""
        def read(rel):
            with open(os.path.join(SOURCE_DIR, rel), encoding="utf-8") as f:
                return f.read()
        if program == "torvane-console":
            source = read("console/switches.cpp")
            table = source[source.index("kSwitches = {"):]
            table = table[:table.index("};")]
            found = set()
            for long_name, short in re.findall(
                    r'\{"([a-z][a-z-]*)", (?:\'(.)\'|0),', table):
                found.add("--" + long_name)
                if short:
                    found.add("-" + short)
            found.update("--" + a for a in re.findall(r'name == "([a-z-]+)"', source))
            main = read("console/main.cpp")
            found.update(re.findall(r'\{"(--?[a-z-]+)", ', main))
            history = read("console/history_command.cpp")
            found.update(re.findall(r'args\[1\] == "(--[a-z-]+)"', history))
            return found
        source = read("app/start_options.cpp")
        parser = source[source.index("constexpr Demo kDemos"):
                        source.index("std::string usage_text()")]
        return set(re.findall(r'"(--?[a-z][a-z-]*)"', parser))

    def test_switch_tables_are_in_the_help_the_manual_and_the_completion(self):
        for p in ("torvane", "torvane-console"):
            if p not in PROGRAMS:
                continue
            table = self.switch_table(p)
            self.assertGreater(len(table), 10)
            with gzip.open(self.page(p)) as f:
                page = subprocess.run(
                    ["groff", "-man", "-Tascii", "-P-cbou", "-rLL=1000n"],
                    input=f.read(), stdout=subprocess.PIPE, check=True).stdout.decode()
            help_text = self.run_installed([p, "--help"]).stdout.decode()
            if p == "torvane":
                completed = set(self.complete([p, "-"]))
            else:
                completed = set(self.complete([p, ""]))
                for command in ("search", "replace", "archive-search", "archive-replace"):
                    completed |= set(self.complete([p, command, ".", "x", "-"]))
                completed |= set(self.complete([p, "history", "-"]))
            for where, words in (("help", switches_in(help_text)),
                                 ("manual", switches_in(page)),
                                 ("completion", completed)):
                with self.subTest(program=p, where=where):
                    self.assertEqual(table - words, set())
            # And the help names no switch that the table lacks.
            with self.subTest(program=p, where="help only"):
                self.assertEqual(switches_in(help_text) - table, set())

    # -- the menu entries -----------------------------------------------

    def test_desktop_entries_are_valid_and_name_installed_files(self):
        windows = [p for p in PROGRAMS if p in WINDOWED]
        for p in windows:
            with self.subTest(program=p):
                entry = self.path("share", "applications", p + ".desktop")
                r = run(["desktop-file-validate", entry])
                self.assertEqual((r.returncode, r.stdout + r.stderr),
                                 (0, b""))
                with open(entry, encoding="utf-8") as f:
                    fields = dict(line.rstrip("\n").split("=", 1)
                                  for line in f if "=" in line)
                self.assertEqual(fields["Exec"].split()[0], p)
                self.assertEqual(fields["Icon"], p)
                # The window's WM_CLASS class: the name, capitalised.
                self.assertEqual(fields["StartupWMClass"],
                                 p[:1].upper() + p[1:])
                icon = self.path("share", "icons", "hicolor", "scalable",
                                 "apps", p + ".svg")
                self.assertEqual(ET.parse(icon).getroot().tag,
                                 "{http://www.w3.org/2000/svg}svg")

    # -- bash completion ------------------------------------------------

    def complete(self, words, cwd=None):
        """The completions bash offers for the last of `words`."""
        program = words[0]
        script = self.path("share", "bash-completion", "completions",
                           program)
        line = [self.program(program)] + words[1:]
        code = ('source "$1"; shift; fn=$(complete -p "$PROG"); '
                'fn=${fn#*-F }; fn=${fn%% *}; COMP_WORDS=("$@"); '
                'COMP_CWORD=$(($# - 1)); "$fn"; '
                'printf "%s\\n" "${COMPREPLY[@]}"')
        r = run(["bash", "--norc", "--noprofile", "-c", code, "bash",
                 script] + line, env=dict(self.env, PROG=program),
                cwd=cwd or self.tmp)
        self.assertEqual(r.returncode, 0, r.stderr)
        return sorted(w for w in r.stdout.decode().split("\n") if w)

    def test_completion_offers_commands_switches_and_values(self):
        cases = [
            (["torvane-console", ""],
             ["--help", "--selftest", "--version", "-h", "archive-replace",
              "archive-search", "history", "replace", "search", "undo"]),
            (["torvane-console", "arch"],
             ["archive-replace", "archive-search"]),
            (["torvane-console", "search", ".", "x", "--no"],
             ["--no-find-regex", "--no-replace-regex"]),
            (["torvane-console", "replace", ".", "x", "y", "--a"],
             ["--apply"]),
            (["torvane-console", "replace", ".", "x", "y", "--b"],
             ["--backup-dir"]),
            (["torvane-console", "archive-search", ".", "x", "--h"],
             ["--hidden"]),
            (["torvane-console", "archive-search", ".", "x", "--a"], []),
            (["crateseek", "l"], ["list"]),
            (["crateseek", "search", "--format", "j"], ["json"]),
            (["crateseek", "list", "--mode", ""], ["both", "content", "name"]),
            (["crateseek", "search", "--construct", "se"], ["secret-word"]),
            (["crateseek", "search", "--max-depth", ""], []),
            (["crateseek", "formats", ""], []),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(self.complete(words), expected)

    def test_completion_offers_paths_for_roots_and_archives(self):
        work = tempfile.mkdtemp(dir=self.tmp)
        os.mkdir(os.path.join(work, "subdir"))
        open(os.path.join(work, "sub.zip"), "wb").close()
        for words in (["torvane-console", "search", "sub"],
                      ["crateseek", "search", "-i", "needle", "sub"]):
            with self.subTest(words=words):
                self.assertEqual(self.complete(words, cwd=work),
                                 ["sub.zip", "subdir"])
        self.assertEqual(
            self.complete(["crateseek", "extract", "--extract", "sub"],
                          cwd=work), ["subdir"])

    def test_completion_knows_every_crateseek_option(self):
        r = self.run_installed(["crateseek", "search", "--help"])
        long_options = {s for s in switches_in(r.stdout.decode())
                        if s.startswith("--")}
        self.assertEqual(set(self.complete(["crateseek", "search", "--"])),
                         long_options)


if __name__ == "__main__":
    unittest.main()
