// The platform's own registry, supplied by exactly one backend file
// (registry_win32.cpp or registry_posix.cpp) that the build picks.
#pragma once

#include "settings/registry.h"

namespace settings {

Registry& SystemRegistry();

}  // namespace settings
