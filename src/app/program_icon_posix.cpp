/*
 * Decodes the embedded icon; the explicit size keeps its zero bytes from ending the string early.
 */
#include <cstddef>
#include <string>

#include "app/program_icon.h"
#include "ui/icon_file.h"

namespace app {

extern const char kOsterlinIcon[];
extern const std::size_t kOsterlinIconSize;

std::vector<ui::IconImage> ProgramIcon() {
  return ui::ReadIconFile(std::string(kOsterlinIcon, kOsterlinIconSize));
}

}  // namespace app
