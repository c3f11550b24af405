// Keeps a file open, as another program keeps it (a running simulator its
// aircraft.cfg, a virus scanner anything), until its standard input ends.
// Says "open" once it holds the file.
//   hold_open FILE [SHARE]
// SHARE is what it lets others do with the file meanwhile: any of r (read),
// w (write) and d (delete or replace), or "none". The default, "rw", is what
// a program reading the file through the C runtime's fopen allows.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

bool ShareMode(const char* letters, DWORD* share) {
  *share = 0;
  if (std::strcmp(letters, "none") == 0) return true;
  for (const char* c = letters; *c != '\0'; ++c) {
    switch (*c) {
      case 'r':
        *share |= FILE_SHARE_READ;
        break;
      case 'w':
        *share |= FILE_SHARE_WRITE;
        break;
      case 'd':
        *share |= FILE_SHARE_DELETE;
        break;
      default:
        return false;
    }
  }
  return *letters != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  DWORD share = 0;
  if ((argc != 2 && argc != 3) || !ShareMode(argc == 3 ? argv[2] : "rw", &share)) {
    std::fprintf(stderr, "usage: hold_open FILE [SHARE: r, w, d or none]\n");
    return 2;
  }
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "%s: could not be opened (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  CloseHandle(file);
  return 0;
}
