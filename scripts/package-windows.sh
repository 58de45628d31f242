#!/bin/sh
# Makes the Windows packages from a release build (stripped, no tests) in
# build-windows/release:
#   build-windows/packages/torvane-VERSION-win64.zip
#   build-windows/packages/torvane-VERSION-setup.exe   (silent with /S)
# The cross-built PCRE2 comes from build-windows/prefix, made there by
# build-windows.sh when it is missing.
# Usage: scripts/package-windows.sh [extra cmake arguments]
set -eu
cd "$(dirname "$0")/.."
TORVANE_WINDOWS_BUILD=build-windows/release ./scripts/build-windows.sh \
  -DCMAKE_BUILD_TYPE=Release -DTORVANE_TESTS=OFF \
  -DTORVANE_PACKAGE_DIR="$(pwd)/build-windows/packages" "$@"
cmake --build build-windows/release --target windows_packages
ls -l build-windows/packages
