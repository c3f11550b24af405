// Holds a lock file as runs on one aircraft.cfg take it, until its standard
// input ends, as another run would: the Linux build or the Windows build, in
// any Wine prefix. Says "locked" once it holds it, else why not.
//   hold_lock LOCKFILE
#include <cstdio>
#include <memory>

#include "files/file_ops.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hold_lock LOCKFILE\n");
    return 2;
  }
  std::unique_ptr<files::FileLock> lock;
  const Status status = files::RealFileOps().TryLock(argv[1], &lock);
  if (!status.Ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], status.Message().c_str());
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
