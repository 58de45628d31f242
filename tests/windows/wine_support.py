"""What the end-to-end tests under Wine share: paths as a Windows program
names them, and a wineserver of a test's own."""

import subprocess


def wine_path(path):
    """`path` as a Windows program names it: drive Z: is the root."""
    return "Z:" + path.replace("/", "\\")


def restart_wineserver():
    """A wineserver of this test's own: one left from an earlier test has
    its services on a display that is gone."""
    subprocess.run(["wineserver", "-k"], timeout=60)
    subprocess.run(["wineserver", "-w"], timeout=60)
