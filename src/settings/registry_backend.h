// What the platform's registry backends (registry_win32.cpp or
// registry_posix.cpp, which the build picks) tell beyond PlatformRegistry()
// of registry.h: on POSIX, where the store's file lives.
#pragma once

#include <string>

#include "settings/registry.h"

namespace settings {

#ifndef _WIN32
// Where the current user's store lives: ${XDG_CONFIG_HOME:-$HOME/.config}/
// osterlin/user.reg, from the environment as it is now (a relative
// XDG_CONFIG_HOME is ignored); "" when no folder can be found.
std::string StoreFilePath();
#endif

}  // namespace settings
