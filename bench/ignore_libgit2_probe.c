/* Times libgit2's answer to "is this path ignored?" for every path of a
 * tree, as a --gitignore walk would ask it, and prints the paths it calls
 * ignored. Used by ignore_bench.py --libgit2 to weigh the library against
 * our own rules; it is no part of the programs.
 *
 *   cc -O2 bench/ignore_libgit2_probe.c $(pkg-config --cflags --libs libgit2)
 *   ./a.out REPO < paths     (one path below REPO a line; directories end
 *                             in "/")
 */
#include <git2.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  git_libgit2_init();
  git_repository* repo = NULL;
  if (git_repository_open(&repo, argv[1]) != 0) return 2;
  static char line[8192];
  struct timespec t0, t1;
  long n = 0, ignored = 0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  FILE* out = fopen("/dev/stdout", "w");
  while (fgets(line, sizeof line, stdin)) {
    size_t len = strlen(line);
    if (len && line[len - 1] == '\n') line[--len] = 0;
    int is = 0;
    if (git_ignore_path_is_ignored(&is, repo, line) != 0) return 2;
    ++n;
    if (is) {
      ++ignored;
      fprintf(out, "%s\n", line);
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  fprintf(stderr, "%ld paths, %ld ignored, %.3f s\n", n, ignored,
          (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9);
  git_repository_free(repo);
  git_libgit2_shutdown();
  return 0;
}
