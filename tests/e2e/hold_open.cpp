// Keeps a file open the way a program reading it through the C runtime does
// (fopen shares reading and writing but not deleting, so the file cannot be
// replaced meanwhile), as a running simulator keeps its aircraft.cfg, until
// its standard input ends. Says "open" once it holds the file.
//   hold_open FILE
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hold_open FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  std::fclose(file);
  return 0;
}
