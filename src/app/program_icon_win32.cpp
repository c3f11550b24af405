#include "app/program_icon.h"

namespace app {

// Windows shows icon resource 1 (src/app/win32/Osterlin.rc) for the program
// and, through the windows' class, for its windows (ui/win32/backend_win32.cpp).
std::vector<ui::IconImage> ProgramIcon() { return {}; }

}  // namespace app
