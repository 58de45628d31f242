#!/bin/sh
# Builds everything and runs every test twice: once with warnings as errors,
# once more under AddressSanitizer and UBSan. The first build is also
# packaged, checked with lintian and, as root, installed and removed again.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc)

run() {
  dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DTORVANE_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run build
./scripts/package.sh build
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run build-asan -DTORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
