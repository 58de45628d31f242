#!/bin/sh
# Builds everything and runs every test twice: once with warnings as errors,
# once more under AddressSanitizer and UBSan. The first build is also
# packaged, checked with lintian and, as root, installed and removed again.
# Last, the tests of the window's scan worker, of the child processes it
# stops and of the search on several threads run once more under
# ThreadSanitizer (only those: a build of them takes about a minute).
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

tsan=build-tsan
cmake -S . -B "$tsan" -G Ninja -DTORVANE_WERROR=ON -DTORVANE_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build "$tsan" -j "$jobs" --target app_live_scan_test app_scan_workers_test app_window_test \
  sys_spawn_test torvane-console engine_ordered_files_test \
  engine_scan_threads_test engine_scan_test sys_wait_word_test \
  sys_thread_owned_test engine_walk_ahead_test engine_files_test
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir "$tsan" --output-on-failure -j "$jobs" --timeout 600 \
    -R "^(app_live_scan_test|ScanWorkers\.|app_window_test|ChildCancel\.|OrderedFiles\.|ScanThreads\.|Scan\.|WaitWord\.|ThreadOwned\.|WalkAhead\.|WalkTest\.|Walk\.|console_test_(parallel|parallel_walk|replace|cli|file_choice|switches)$)"

./scripts/test-windows.sh
