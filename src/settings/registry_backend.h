// The platform's own registry, supplied by exactly one backend file
// (registry_win32.cpp or registry_posix.cpp) that the build picks.
#pragma once

#include <string>

#include "settings/registry.h"

namespace settings {

Registry& SystemRegistry();

#ifndef _WIN32
// Where the current user's store lives: ${XDG_CONFIG_HOME:-$HOME/.config}/
// osterlin/user.reg, from the environment as it is now (a relative
// XDG_CONFIG_HOME is ignored); "" when no folder can be found.
std::string StoreFilePath();
#endif

}  // namespace settings
