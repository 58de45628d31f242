"""The two kinds of command read patterns and templates each their own way,
and the help and the manual page say which: the examples they give hold."""

import os
import subprocess
import unittest
import zipfile

from support import ArchiveTest, CONSOLE

GROUPS = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"
MANUAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                      "console", "torvane-console.1")


class Dialects(ArchiveTest):
    def setUp(self):
        super().setUp()
        text = "abcdefghij\nx\u0663y\nend\r\n"
        self.put("t.txt", text.encode())
        with zipfile.ZipFile(os.path.join(self.root, "a.zip"), "w") as z:
            z.writestr("t.txt", text)

    def test_the_examples_hold(self):
        # (console command, archive command, arguments, console's new or
        # found line, the archive's, or None where a command refuses)
        cases = [
            ("replace", "archive-replace", [GROUPS, "[\\10]"], "[j]",
             "[a0]"),
            ("replace", "archive-replace", ["(a)", "[\\9]"], "[]bcdefghij",
             None),
            ("search", "archive-search", ["(?i)ABC"], None, "abcdefghij"),
            ("search", "archive-search", ["(?P<n>abc)"], None,
             "abcdefghij"),
            ("search", "archive-search", ["x\\dy"], "", "x\u0663y"),
            ("search", "archive-search", ["end$"], "", "end"),
        ]
        for plain, archive, args, mine, theirs in cases:
            with self.subTest(args=args):
                rc, out, err = self.console(plain, "root", *args)
                if mine is None:
                    self.assertEqual(rc, 2)
                    self.assertTrue(err.startswith("bad regex: "), err)
                elif plain == "replace":
                    self.assertIn("+ " + mine + "\n", out)
                else:
                    self.assertEqual((rc, out), (0, ""))
                rc, out, err = self.console(archive, "root", *args)
                if theirs is None:
                    self.assertEqual(out, "")
                    self.assertIn("root/a.zip: no such group\n", err)
                elif archive == "archive-replace":
                    self.assertIn("+ " + theirs + "\n", out)
                else:
                    self.assertIn("root/a.zip!t.txt:", out)
                    self.assertIn(": " + theirs + "\n", out)

    def test_help_and_manual_name_each_dialect(self):
        help_text = subprocess.run([CONSOLE, "--help"], capture_output=True,
                                   text=True).stdout
        with open(MANUAL, encoding="utf-8") as f:
            manual = f.read()
        for needle in ("search, replace: PATTERN is an ECMAScript",
                       "archive-search, archive-replace: PATTERN is a "
                       "Python (re)", "with [\\10] gives [j]",
                       "[\\10] gives\n      [a0]", "(?P<name>...)"):
            self.assertIn(needle, help_text)
        for needle in (".SH ARCHIVE PATTERNS AND TEMPLATES", GROUPS,
                       ".B [\\e10]\ngives\n.B [a0]", "(?P<name>...)"):
            self.assertIn(needle, manual)


if __name__ == "__main__":
    unittest.main()
