// The layouts embedded in the program when it is not built for Windows: the
// generated source of Unit1.layout.
#include "app/program_layout.h"

namespace app {

extern const char kUnit1Layout[];

std::optional<std::string> FindProgramLayout(const std::string& name) {
  if (name == "TFORM1") return std::string(kUnit1Layout);
  return std::nullopt;
}

}  // namespace app
