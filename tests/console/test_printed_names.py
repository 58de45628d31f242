"""torvane-console search prints a file name with a line feed or an escape
character escaped, so that a name can neither forge a result line nor send
the terminal an escape sequence."""

import os
import unittest

from support import ConsoleCase


class PrintedNames(ConsoleCase):
    def test_names_are_escaped_in_every_form(self):
        self.write("tree/a\nb:1: forged", b"foo\n")
        self.write("tree/e\x1b[31m.txt", b"foo\n")
        tree = self.path("tree")
        shown = [tree + "/a\\nb:1: forged", tree + "/e\\x1b[31m.txt"]
        cases = [
            ([], [s + ":1: foo" for s in shown]),
            (["-l"], shown),
            (["-c"], [s + ":1" for s in shown]),
        ]
        for switches, lines in cases:
            with self.subTest(switches=switches):
                r = self.run_console("search", tree, "foo", *switches)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(sorted(r.stdout.decode().splitlines()),
                                 sorted(lines))


if __name__ == "__main__":
    unittest.main()
