"""The Windows packages under Wine: the release programs, the zip and the
installer that scripts/package-windows.sh makes.

The programs import only system DLLs and carry their manifest, version and
icon. The installer, run silently in a fresh Wine prefix, puts the programs
in Program Files, links the two windows in the Start menu, registers its
uninstaller and, with /ADDTOPATH, puts its folder on the user's PATH; both
windows start from there (their screenshots are kept in SHOT_DIR); the
silent uninstaller then leaves the prefix as it found it."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

VERSION = os.environ["TORVANE_VERSION"]
PACKAGES = os.environ["TORVANE_PACKAGES"]
SHOT_DIR = os.environ["SHOT_DIR"]
SETUP = os.path.join(PACKAGES, "torvane-%s-setup.exe" % VERSION)
ZIP = os.path.join(PACKAGES, "torvane-%s-win64.zip" % VERSION)
PROGRAMS = ["torvane", "torvane-console", "crateseek", "vantor-crateseek"]
# What the installer puts in its folder, uninstaller included.
INSTALLED = sorted(
    [p + ".exe" for p in PROGRAMS] + ["README.md", "LICENSE.txt", "doc",
                                      "uninstall.exe"] +
    ["doc/%s.txt" % p for p in PROGRAMS])
# DLLs that every Windows 10 has.
SYSTEM_DLLS = {"advapi32.dll", "bcrypt.dll", "gdi32.dll", "kernel32.dll",
               "msvcrt.dll", "shell32.dll", "user32.dll",
               "api-ms-win-core-synch-l1-2-0.dll"}
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall" \
                r"\Torvane"


def run(*cmd, **kw):
    return subprocess.run(list(cmd), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120, **kw)


def tree(top):
    """Every path below `top`, but the user's temporary folder, where NSIS
    leaves its copy of the uninstaller for Windows to delete at restart."""
    found = set()
    for here, dirs, files in os.walk(top):
        rel = os.path.relpath(here, top)
        if re.match(r"users/[^/]+/(Temp|AppData/Local/Temp)(/|$)", rel):
            dirs[:] = []
            continue
        for name in dirs + files:
            found.add(os.path.normpath(os.path.join(rel, name)))
    return found


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for path in (SETUP, ZIP):
            if not os.path.isfile(path):
                raise unittest.SkipTest(
                    "%s is missing: run scripts/package-windows.sh" % path)

    def test_the_zip_holds_the_programs_manuals_readme_and_licence(self):
        with zipfile.ZipFile(ZIP) as z:
            names = sorted(n.rstrip("/") for n in z.namelist())
        top = "torvane-%s-win64" % VERSION
        want = sorted([top] + [top + "/" + n for n in INSTALLED
                               if n != "uninstall.exe"])
        self.assertEqual(names, want)

    def test_programs_import_system_dlls_and_carry_their_resources(self):
        tmp = tempfile.mkdtemp(prefix="torvane-zip-")
        self.addCleanup(shutil.rmtree, tmp)
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(tmp)
        for program in PROGRAMS:
            exe = os.path.join(tmp, "torvane-%s-win64" % VERSION,
                               program + ".exe")
            with self.subTest(program=program):
                dump = run("x86_64-w64-mingw32-objdump", "-p", exe)
                dlls = {d.lower() for d in re.findall(
                    r"DLL Name: (\S+)", dump.stdout.decode())}
                self.assertTrue(dlls, dump.stderr)
                self.assertLessEqual(dlls, SYSTEM_DLLS)
                # Stripped: no symbols and no debugging sections.
                self.assertNotIn(b".debug_", run(
                    "x86_64-w64-mingw32-objdump", "-h", exe).stdout)
                rc = run("x86_64-w64-mingw32-windres", "-i", exe, "-O",
                         "rc").stdout.decode()
                self.assertIn("RT_GROUP_ICON", rc)
                self.assertIn('VALUE "FileVersion", "%s"' % VERSION, rc)
                self.assertIn('VALUE "OriginalFilename", "%s.exe"' % program,
                              rc)
                manifest = "".join(re.findall(r'^\s*"(.*)"$', rc.split(
                    "RT_MANIFEST")[1], re.M)).replace('""', '"')
                for setting in (">PerMonitorV2, PerMonitor<",
                                "<activeCodePage", ">UTF-8<",
                                "<longPathAware", ">true<"):
                    self.assertIn(setting, manifest)

    def test_silent_install_run_and_uninstall_in_a_fresh_prefix(self):
        prefix = tempfile.mkdtemp(prefix="torvane-prefix-")
        self.addCleanup(shutil.rmtree, prefix, ignore_errors=True)
        env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
        env.pop("WINEPATH", None)
        self.addCleanup(run, "wineserver", "-k", env=env)
        run("wineboot", "-i", env=env)
        run("wineserver", "-w", env=env)
        drive = os.path.join(prefix, "drive_c")
        before = tree(drive)

        r = run("wine", SETUP, "/S", "/ADDTOPATH", env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        folder = os.path.join(drive, "Program Files", "Torvane")
        self.assertEqual(sorted(tree(folder)), INSTALLED)
        r = run("wine", r"C:\Program Files\Torvane\torvane-console.exe",
                "--version", env=env)
        self.assertEqual(r.stdout, ("torvane-console %s\n" % VERSION).encode())
        menu = os.path.join(drive, "ProgramData", "Microsoft", "Windows",
                            "Start Menu", "Programs", "Torvane")
        self.assertEqual(sorted(os.listdir(menu)),
                         ["Torvane.lnk", "Vantor Archive Find.lnk"])
        key = run("wine", "reg", "query", UNINSTALL_KEY, env=env)
        self.assertIn(b"DisplayName    REG_SZ    Torvane " + VERSION.encode(),
                      key.stdout)
        self.assertIn(rb'"C:\Program Files\Torvane\uninstall.exe" /S',
                      key.stdout)
        # The console programs by name, from the user's PATH.
        r = run("wine", "cmd", "/c", "crateseek --version", env=env)
        self.assertEqual(r.stdout.strip(), b"vantor-crateseek-console 1.0.0")

        self.shoot(env, r"C:\Program Files\Torvane\torvane.exe",
                   "Torvane - find", "installed-torvane.png")
        self.shoot(env, r"C:\Program Files\Torvane\vantor-crateseek.exe",
                   "Vantor Archive Find", "installed-vantor-crateseek.png")

        r = run("wine", r"C:\Program Files\Torvane\uninstall.exe", "/S",
                env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        # The uninstaller goes on from a copy of itself in the background.
        deadline = time.monotonic() + 60
        while os.path.exists(folder) and time.monotonic() < deadline:
            time.sleep(0.2)
        run("wineserver", "-w", env=env)
        self.assertEqual(sorted(tree(drive) - before), [])
        self.assertEqual(sorted(before - tree(drive)), [])
        self.assertNotEqual(run("wine", "reg", "query", UNINSTALL_KEY,
                                env=env).returncode, 0)
        path = run("wine", "reg", "query", r"HKCU\Environment", "/v", "Path",
                   env=env)
        self.assertNotIn(b"Torvane", path.stdout)

    def shoot(self, env, exe, title, name):
        """Starts the installed window program `exe`, waits for its window,
        keeps a screenshot of the screen as `name` and closes it."""
        child = subprocess.Popen(["wine", exe], env=env,
                                 stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            found = run("xdotool", "search", "--sync", "--onlyvisible",
                        "--name", title)
            self.assertEqual(found.returncode, 0, found.stderr)
            time.sleep(2)  # the first full paint
            os.makedirs(SHOT_DIR, exist_ok=True)
            shot = run("import", "-window", "root",
                       os.path.join(SHOT_DIR, name))
            self.assertEqual(shot.returncode, 0, shot.stderr)
        finally:
            child.kill()
            child.wait()


if __name__ == "__main__":
    unittest.main()
