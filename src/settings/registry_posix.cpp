// Without a system registry the current user's keys live in the program's
// own REGEDIT4 file.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "base/no_destructor.h"
#include "files/file_ops.h"
#include "settings/file_registry.h"
#include "settings/registry_backend.h"

namespace settings {

// Never destroyed: a form destroyed at process exit may still close a key
// through a store it holds, after the destructors of statics have run.
Registry& PlatformRegistry() {
  static base::NoDestructor<FileRegistry> registry(StoreFilePath, files::RealFileOps());
  return *registry;
}

std::string StoreFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if ((home == nullptr || home[0] == '\0') && getpwuid(getuid()) != nullptr)
      home = getpwuid(getuid())->pw_dir;
    if (home == nullptr || home[0] == '\0') return "";
    folder = std::string(home) + "/.config";
  }
  return folder + "/osterlin/user.reg";
}

}  // namespace settings
