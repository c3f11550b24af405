// The platform services the program works with: the registry its settings
// store is opened on and where the running executable is, which the aircraft
// folder is derived from. The program runs on the system's (SystemEnv());
// tests give the entry and the form services of their own: a registry in
// memory that fails on demand, an executable in a folder of their own.
#pragma once

#include <string>

#include "settings/registry.h"

namespace app {

class Env {
 public:
  virtual ~Env() = default;
  // The registry the settings store is opened on.
  virtual settings::Registry& SettingsRegistry() = 0;
  // The running executable's full path.
  virtual std::string ProgramPath() = 0;
};

// The system's: the platform's registry (settings::PlatformRegistry()) and
// the system's record of the executable (merge::ExecutablePath()), each
// asked for when it is needed.
Env& SystemEnv();

}  // namespace app
