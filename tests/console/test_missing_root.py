"""torvane-console: a root that is not there is named on standard error,
while the output and the exit status stay those of a search that found
nothing."""

import os

from support import ConsoleCase

SEARCH = b"-- 0 result(s)\n"
REPLACE = b"-- 0 replacement(s) [find_regex=1 replace_regex=1]\n"
ARCHIVE = b"-- 0 match(es) in 0 archive(s)\n"


class MissingRootTest(ConsoleCase):
    def test_each_command_warns_and_still_reports_nothing_found(self):
        missing = self.path("no/such dir")
        warning = b"warning: " + missing.encode() + \
            b": no such file or directory\n"
        cases = [
            (["search", missing, "foo"], SEARCH),
            (["replace", missing, "foo", "bar"], REPLACE),
            (["archive-search", missing, "foo"], ARCHIVE),
            (["archive-replace", missing, "foo", "bar", "--apply"], ARCHIVE),
        ]
        for args, summary in cases:
            with self.subTest(command=args[0]):
                r = self.run_console(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (0, b"", warning + summary))
        self.assertEqual(os.listdir(self.tmp), [])

    def test_roots_that_exist_give_no_warning(self):
        self.write("tree/a.txt", b"nothing here\n")
        os.symlink("tree", self.path("link"))
        for root in ("tree", "tree/a.txt", "link", self.path("tree")):
            for args, summary in ((["search", root, "foo"], SEARCH),
                                  (["archive-search", root, "foo"], ARCHIVE)):
                with self.subTest(root=root, command=args[0]):
                    r = self.run_console(*args)
                    self.assertEqual((r.returncode, r.stdout, r.stderr),
                                     (0, b"", summary))

    def test_a_bad_pattern_is_the_only_message(self):
        r = self.run_console("search", self.path("missing"), "(")
        self.assertEqual(r.returncode, 2)
        self.assertTrue(r.stderr.startswith(b"bad regex: "), r.stderr)
        self.assertNotIn(b"warning", r.stderr)
