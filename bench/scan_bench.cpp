// Times the grouped scan in replace mode over a tree:
//   scan_bench ROOT FIND REPL [RUNS]
// Prints the files, groups, matches and the best wall time of RUNS runs
// (default 5) as one line: "files=N groups=G matches=M best_s=T". The scan
// watches a cancel flag, as the window's does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/match/opts.h"
#include "engine/edit/scan.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: scan_bench ROOT FIND REPL [RUNS]\n");
    return 2;
  }
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  torvane::Opts opts;
  double best = 0;
  torvane::ScanResult result;
  const std::atomic<bool> cancel{false};
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    result =
        torvane::scan_groups(argv[1], argv[2], argv[3], opts, true, &cancel);
    std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    if (i == 0 || took.count() < best) best = took.count();
  }
  if (!result.error.empty()) {
    std::fprintf(stderr, "scan_bench: %s\n", result.error.c_str());
    return 2;
  }
  std::printf("files=%d groups=%zu matches=%d best_s=%.4f\n",
              result.files_total, result.groups.size(), result.total, best);
  return 0;
}
