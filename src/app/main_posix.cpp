// On POSIX the process starts here and goes straight to WinMain, with the
// arguments as Windows would pass them: the command line after the program's
// name, and SW_SHOWDEFAULT. The program reads neither.
#include <string>

#include "app/winmain.h"

int main(int argc, char** argv) {
  std::string commandTail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandTail += ' ';
    commandTail += argv[i];
  }
  return WinMain(nullptr, nullptr, &commandTail[0], SW_SHOWDEFAULT);
}
