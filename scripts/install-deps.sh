#!/bin/sh
# Installs every Debian package that the build, the tests and the benchmarks
# need. Safe to run again: apt-get skips what is already installed.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config
  libpcre2-dev libvectorscan-dev libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev xvfb xfonts-base x11-utils imagemagick xdotool xclip
  python3
  zstd lz4 p7zip-full e2fsprogs zip unzip dpkg
  ripgrep ugrep time git
  g++-mingw-w64-x86-64-posix wine wine64 fonts-dejavu-core
  libmagickcore-6.q16-6-extra nsis
  gzip groff-base man-db desktop-file-utils dpkg-dev file lintian
"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $PACKAGES
