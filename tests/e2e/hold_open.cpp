// Keeps a file open for reading as another program would, until its
// standard input ends, sharing it as SHARE says: "none"; "r" (reading);
// "rw" (reading and writing, but not deleting, so that the file cannot be
// replaced meanwhile: what the C runtime's fopen shares, and so how a running
// simulator keeps its aircraft.cfg; the default); "rwd" (everything). Says
// "open" once it holds the file.
//   hold_open FILE [none|r|rw|rwd]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>

int main(int argc, char** argv) {
  const char* share = argc == 3 ? argv[2] : "rw";
  const struct {
    const char* name;
    DWORD mode;
  } kShares[] = {
      {"none", 0},
      {"r", FILE_SHARE_READ},
      {"rw", FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"rwd", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  const auto* chosen = std::end(kShares);
  for (const auto& candidate : kShares) {
    if (std::strcmp(candidate.name, share) == 0) chosen = &candidate;
  }
  if (argc < 2 || argc > 3 || chosen == std::end(kShares)) {
    std::fprintf(stderr, "usage: hold_open FILE [none|r|rw|rwd]\n");
    return 2;
  }
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ, chosen->mode, nullptr, OPEN_EXISTING,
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
