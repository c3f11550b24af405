// The layouts embedded in the program when it is not built for Windows: the
// generated source of Unit1.layout.
#include "ui/layout_resource.h"

namespace app {
extern const char kUnit1Layout[];
}

namespace ui {

std::optional<std::string> FindLayoutResource(const std::string& name) {
  if (name == "TFORM1") return std::string(app::kUnit1Layout);
  return std::nullopt;
}

}  // namespace ui
