// Test driver: restores a backup directory with the engine's undo and
// prints the number of files restored and the error text, if any. With
// ROOT, that tree is first recorded as the backup's, as the window does for
// a backup the archive helper made.
#include <cstdio>
#include <string>

#include "engine/edit/backup_root.h"
#include "engine/edit/restore.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s BACKUP_DIR [ROOT]\n", argv[0]);
    return 2;
  }
  std::string err;
  if (argc == 3 && !torvane::record_backup_root(argv[1], argv[2], err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  int32_t restored = torvane::restore_backup(argv[1], err);
  std::printf("%d\n", restored);
  if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
  return err.empty() ? 0 : 1;
}
