#!/bin/sh
# Builds the Debian package from a finished build folder and checks it:
# lintian must report no error. As root, and only when no torvane package
# is installed yet, it then installs the package with apt-get, runs the
# installed programs on the sample tree and removes the package again.
# (The install test of the build checks the manual pages with groff -ww
# and the desktop entries with desktop-file-validate.)
#
# usage: scripts/package.sh [BUILD_DIR]        (default: build)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}

rm -f "$build"/torvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(find "$build" -maxdepth 1 -name 'torvane_*.deb')
echo "package: $deb"

lintian --fail-on error "$deb"

if [ "$(id -u)" -ne 0 ]; then
  echo "package: not root, the package is not installed"
  exit 0
fi
if dpkg-query -W -f='${Status}' torvane 2>/dev/null | grep -q installed; then
  echo "package: a torvane package is installed already, left as it is"
  exit 0
fi

apt() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"
}
work=$(mktemp -d)
trap 'apt purge torvane >/dev/null; rm -rf "$work"' EXIT
apt install "$(realpath "$deb")" >/dev/null

python3 -I -m zipfile -c "$work/sample.zip" sample/src
/usr/bin/torvane-console search sample/src 'TODO|FIXME' 2>/dev/null |
  grep -q '^sample/src/queue.c:[0-9]*: .*TODO: grow'
/usr/bin/crateseek search -e 'TODO|FIXME' "$work/sample.zip" 2>/dev/null |
  grep -q 'sample.zip!src/config.py:[0-9]*:[0-9]*: # FIXME'
test "$(man -w torvane-console)" = /usr/share/man/man1/torvane-console.1.gz
echo "package: installed, used and removed again"
