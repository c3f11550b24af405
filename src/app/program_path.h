// Where the running program's executable is, which the progress window
// derives the aircraft folder from: the system's record of it in the program
// (program_path.cpp); the form's tests put an executable of their own folder
// in its place (app/testing).
#pragma once

#include <string>

namespace app {

std::string ProgramPath();

}  // namespace app
