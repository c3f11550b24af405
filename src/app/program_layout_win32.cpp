// Layouts are RCDATA resources of the program (src/app/win32/Osterlin.rc),
// named after their form class.
#include <windows.h>

#include "app/program_layout.h"

namespace app {

std::optional<std::string> FindProgramLayout(const std::string& name) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  return std::string(static_cast<const char*>(data), SizeofResource(module, found));
}

}  // namespace app
