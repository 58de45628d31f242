"""The run's caps bound the whole run: an input that trips --max-total is
searched once, and a file that is no archive is held to --max-member as a
member of an archive is."""

import os
import sys
import unittest

from support import CrateseekTest, write_program, zip_bytes

# A stand-in for 7z that logs every call and lists one member whose
# content is 4,000 bytes of matching lines.
SEVEN = """#!%s
import os, sys
with open(os.environ["SEVEN_LOG"], "a") as log:
    log.write(sys.argv[1] + "\\n")
if sys.argv[1] == "l":
    print("Path = big.txt\\nSize = 3997")
else:
    sys.stdout.write("needle\\n" * 571)
"""


class BudgetTest(CrateseekTest):
    def test_the_input_that_trips_the_guard_is_searched_once(self):
        tools = os.path.join(self.dir, "tools")
        write_program(os.path.join(tools, "7z"), SEVEN % sys.executable)
        log = os.path.join(self.dir, "calls")
        small = [self.put("s%d.zip" % n, zip_bytes([("a.txt", b"needle\n")]))
                 for n in range(3)]
        bomb = self.put("t.7z", b"7z\xbc\xaf\x27\x1c" + bytes(40))
        for workers in ("1", "2", "4"):
            with self.subTest(workers=workers):
                with open(log, "w"):
                    pass
                env = dict(self.env, TORVANE_THREADS=workers, SEVEN_LOG=log,
                           PATH=tools + os.pathsep + self.env["PATH"])
                proc = self.run_cs("search", "needle", *small, bomb,
                                   "--max-total", "2000", env=env)
                self.assertIn("zip-bomb guard", proc.err)
                self.assertEqual(proc.out.count("\n"), 3, proc.err)
                with open(log) as fh:
                    self.assertEqual(fh.read(), "l\ne\n")

    def test_a_plain_file_over_max_member_is_skipped(self):
        big = self.put("big.txt", b"needle\n" * 200)
        small = self.put("small.txt", b"needle\n")
        proc = self.run_cs("search", "needle", big, small, "--max-member",
                           "100")
        self.assertEqual(proc.returncode, 0, proc.err)
        self.assertEqual(proc.out, f"{small}!small.txt:1:1: needle\n")
        self.assertEqual(self.warnings(proc),
                         [f"skip oversize {big} (1400 bytes)"])


if __name__ == "__main__":
    unittest.main()
