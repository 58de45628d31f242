#!/bin/sh
# Cross-builds the Windows programs and tests, as build-windows.sh does,
# and runs the tests under Wine (the windows' each on a private X server).
# The Wine prefix is made once, in build-windows/wineprefix.
set -eu
cd "$(dirname "$0")/.."

./scripts/build-windows.sh -DTORVANE_WERROR=ON
# The packages, which windows_packages installs in a prefix of its own.
./scripts/package-windows.sh

export WINEPREFIX="$(pwd)/build-windows/wineprefix" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
# The end-to-end table compares the hits with the Linux build's, when there
# is one.
if [ -x build/console/torvane-console ]; then
  TORVANE_LINUX_CONSOLE="$(pwd)/build/console/torvane-console"
  export TORVANE_LINUX_CONSOLE
fi
# The Windows gallery is compared with the Linux build's, when there is one.
if [ -x build/tests/toolkit/toolkit_gallery ]; then
  TORVANE_LINUX_GALLERY="$(pwd)/build/tests/toolkit/toolkit_gallery"
  export TORVANE_LINUX_GALLERY
fi
# The prefix's wineserver and its services start on a display of their own
# that lasts the whole run; each test then runs on a private one.
python3 -I tests/toolkit/with_xvfb.py sh -c '
  wineserver -p && wine cmd /c exit 0 &&
  ctest --test-dir build-windows -L "^wine\$" --output-on-failure -j "$1" --timeout 300
  status=$?; wineserver -k; exit $status' sh "$jobs"
# Keys typed into a window reach Wine's one foreground window: alone.
ctest --test-dir build-windows -L "^wine-keys\$" --output-on-failure --timeout 300
