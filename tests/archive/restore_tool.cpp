// Test driver: restores a backup directory with the engine's undo and
// prints the number of files restored and the error text, if any.
#include <cstdio>
#include <string>

#include "engine/edit/restore.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BACKUP_DIR\n", argv[0]);
    return 2;
  }
  std::string err;
  int32_t restored = torvane::restore_backup(argv[1], err);
  std::printf("%d\n", restored);
  if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
  return err.empty() ? 0 : 1;
}
