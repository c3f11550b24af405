#include "app/env.h"

#include "merge/config_files.h"

namespace app {
namespace {

class SystemServices : public Env {
 public:
  settings::Registry& SettingsRegistry() override { return settings::PlatformRegistry(); }
  std::string ProgramPath() override { return merge::ExecutablePath(); }
};

}  // namespace

Env& SystemEnv() {
  static SystemServices env;
  return env;
}

}  // namespace app
