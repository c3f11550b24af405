// The program's icon for the windows it shows: the images of
// src/app/win32/Osterlin.ico, the one icon file of both builds.
#pragma once

#include <vector>

#include "ui/backend.h"

namespace app {

// The POSIX build embeds the file (a generated source file) and gives its
// images. On Windows there are none to give: the file is the program's icon
// resource, which the windows' class shows itself.
std::vector<ui::IconImage> ProgramIcon();

}  // namespace app
