"""crateseek on archives made by other tools: a Debian package built by
dpkg-deb (an ar archive holding compressed tars), and a zip whose UTF-8
names Info-ZIP stored without the UTF-8 flag."""

import os
import shutil
import subprocess
import unittest

from support import CrateseekTest


@unittest.skipUnless(shutil.which("dpkg-deb") and shutil.which("zip"),
                     "needs dpkg-deb and zip")
class PackagesTest(CrateseekTest):

    def tool(self, argv, cwd):
        p = subprocess.run(argv, cwd=cwd, capture_output=True, timeout=60)
        self.assertEqual(p.returncode, 0, (argv, p.stderr))

    def deb(self):
        tree = os.path.join(self.dir, "pkg")
        self.put("pkg/DEBIAN/control",
                 b"Package: hello\nVersion: 1.0\nArchitecture: all\n"
                 b"Maintainer: Test <test@example.org>\n"
                 b"Description: a package to search\n")
        self.put("pkg/usr/share/doc/hello/README", b"one\nthe needle\n")
        self.tool(["dpkg-deb", "--root-owner-group", "-Zxz", "--build",
                   tree, "hello.deb"], self.dir)
        return "hello.deb"

    def test_members_of_a_deb(self):
        deb = self.deb()
        readme = "data.tar.xz!./usr/share/doc/hello/README"
        cases = [
            (["list", deb], 0, ["debian-binary\t4\tdepth=0\tar",
                                "control.tar.xz!./control\t",
                                readme + "\t15\tdepth=1\ttar"]),
            (["search", "needle", deb], 0, [readme + ":2:5: the needle"]),
            (["search", "needle", deb, "--no-nested"], 1, []),
        ]
        for args, status, lines in cases:
            with self.subTest(args=args):
                p = self.run_cs(*args)
                self.assertEqual(p.returncode, status, p.err)
                for line in lines:
                    self.assertIn(deb + "!" + line, p.out)
                self.assertIn("0 warning(s)", p.err)

    def test_unflagged_utf8_names(self):
        self.put("src/caf\u00e9.txt", b"the needle\n")
        self.tool(["zip", "-q", "-X", "../names.zip", "caf\u00e9.txt"],
                  os.path.join(self.dir, "src"))
        p = self.run_cs("list", "names.zip")
        self.assertIn("names.zip!caf\u00e9.txt\t", p.out)
        p = self.run_cs("search", "needle", "names.zip")
        self.assertIn("names.zip!caf\u00e9.txt:1:5: the needle", p.out)
        p = self.run_cs("extract", "needle", "names.zip", "--extract", "out")
        self.assertEqual(p.returncode, 0, p.err)
        self.assertEqual(os.listdir(os.path.join(self.dir, "out")),
                         ["caf\u00e9.txt"])


if __name__ == "__main__":
    unittest.main()
