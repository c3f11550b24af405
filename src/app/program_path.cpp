#include "app/program_path.h"

#include "merge/config_files.h"

namespace app {

std::string ProgramPath() { return merge::ExecutablePath(); }

}  // namespace app
