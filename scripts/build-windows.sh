#!/bin/sh
# Cross-builds the Windows programs on Debian: PCRE2 (JIT on) from Debian's
# own source package and GoogleTest from /usr/src/googletest, both into
# build-windows/prefix, then the project itself into build-windows/.
# Usage: scripts/build-windows.sh [extra cmake arguments]
# TORVANE_WINDOWS_TARGETS, when set, names the targets to build (all else);
# TORVANE_WINDOWS_BUILD, the build folder (build-windows, the one that
# holds the prefix, else).
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
out="$top/${TORVANE_WINDOWS_BUILD:-build-windows}"
prefix="$top/build-windows/prefix"
deps="$top/build-windows/deps"
triple=x86_64-w64-mingw32
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of jobs (all cores,
# at most 8, else).
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if [ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] && [ "$jobs" -gt 8 ]; then jobs=8; fi
mkdir -p "$prefix" "$deps"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# apt-get source needs deb-src entries. Where the machine has none, add one
# that copies the binary entries' URIs, suites and components.
have_sources() {
  grep -rqsE '^(deb-src |Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
add_source_entries() {
  src=/etc/apt/sources.list.d/torvane-deb-src.sources
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$src" ] && continue
    sed -n 's/^Types:.*\bdeb\b.*$/Types: deb-src/; /^Types:\|^URIs:\|^Suites:\|^Components:\|^Signed-By:\|^$/p' "$f" >> "$tmp"
    echo >> "$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/Types: deb-src\nURIs: \1\n/p' /etc/apt/sources.list |
      awk '/^URIs:/{split($0,a," "); printf "URIs: %s\nSuites: %s\nComponents:", a[2], a[3];
             for(i=4;i<=NF;i++) printf " %s", a[i]; printf "\n\n"; next} {print}' >> "$tmp"
  fi
  $SUDO install -m 0644 "$tmp" "$src"
  rm -f "$tmp"
  $SUDO apt-get update -qq
}

if [ ! -f "$prefix/lib/libpcre2-8.a" ]; then
  have_sources || add_source_entries
  rm -rf "$deps/pcre2-src"
  mkdir -p "$deps/pcre2-src"
  # The newest version first; a mirror may lack the source of one of them.
  for v in $(apt-cache showsrc pcre2 | sed -n 's/^Version: //p' | sort -rV); do
    (cd "$deps/pcre2-src" && apt-get source -qq "pcre2=$v" >/dev/null 2>&1) && break
  done
  srcdir=$(find "$deps/pcre2-src" -mindepth 1 -maxdepth 1 -type d -name 'pcre2-*' | head -n 1)
  cmake -S "$srcdir" -B "$deps/pcre2-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF \
    -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF \
    -DBUILD_SHARED_LIBS=OFF -DPCRE2_STATIC_PIC=ON >/dev/null
  cmake --build "$deps/pcre2-build" -j "$jobs" >/dev/null
  cmake --install "$deps/pcre2-build" >/dev/null
fi

if [ ! -f "$prefix/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$deps/gtest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$deps/gtest-build" -j "$jobs" >/dev/null
  cmake --install "$deps/gtest-build" >/dev/null
fi

cmake -S . -B "$out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
  -DTORVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@"
# shellcheck disable=SC2086
cmake --build "$out" -j "$jobs" ${TORVANE_WINDOWS_TARGETS:+--target $TORVANE_WINDOWS_TARGETS}
