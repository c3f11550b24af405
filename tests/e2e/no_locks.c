/* Preloaded into a program under test (LD_PRELOAD), makes every record lock
 * fail as on a file system that cannot lock at all, NFS without its lock
 * daemon: ENOLCK. Everything else goes through to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

typedef int (*Fcntl)(int, int, ...);

static int Refuse(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
}

static int Call(const char* name, int fd, int cmd, va_list args) {
  void* arg = va_arg(args, void*);
  if (Refuse(cmd)) {
    errno = ENOLCK;
    return -1;
  }
  return ((Fcntl)dlsym(RTLD_NEXT, name))(fd, cmd, arg);
}

int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  const int result = Call("fcntl", fd, cmd, args);
  va_end(args);
  return result;
}
