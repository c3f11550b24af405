// Form layouts are data embedded in the program: an RCDATA resource on
// Windows (layout_resource_win32.cpp), a generated source file elsewhere
// (layout_resource_posix.cpp).
#pragma once

#include <optional>
#include <string>

namespace ui {

// The text of the embedded layout named `name` (a form class's name in upper
// case, e.g. "TFORM1"); nullopt when the program holds no such layout.
std::optional<std::string> FindLayoutResource(const std::string& name);

}  // namespace ui
