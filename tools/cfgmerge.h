// cfgmerge as a function of its command line and the file operations it
// works on: the program passes the system's own (cfgmerge_main.cpp); a build
// of it for the tests passes others, which stop it at a chosen call as a
// signal or a crash would (tests/e2e/cfgmerge_stop.cpp).
#pragma once

#include "files/file_ops.h"

namespace cfgmerge {

// The whole command, from catching interruptions to checking that what it
// printed was written; returns the exit status.
int Main(int argc, char** argv, files::FileOps& system);

}  // namespace cfgmerge
