// The layouts of the program's forms: src/app/Unit1.layout, embedded in the
// program, which the start-up gives the application object to read its forms
// from (tests give it theirs).
#pragma once

#include <optional>
#include <string>

namespace app {

// The text of the layout embedded under `name` (a form class's name in upper
// case, e.g. "TFORM1"); nullopt when the program holds no such layout. On
// Windows the layouts are RCDATA resources of the program
// (src/app/win32/Osterlin.rc); elsewhere a generated source file holds them.
std::optional<std::string> FindProgramLayout(const std::string& name);

}  // namespace app
