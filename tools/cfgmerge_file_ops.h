// The file operations cfgmerge works on. The program links the system's own
// (cfgmerge_file_ops.cpp); a build of it for the tests links others in their
// place, which stop it at a chosen call as a signal or a crash would.
#pragma once

#include "files/file_ops.h"

namespace cfgmerge {

files::FileOps& SystemFileOps();

}  // namespace cfgmerge
