#include <windows.h>

#include <vector>

#include "merge/config_files.h"

namespace merge {

std::string ExecutablePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // A full buffer means the path may have been cut off.
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

ConfigFileSet ConfigFileSetInFolder(const std::string& folder) {
  // "C:" names the current folder of drive C, so nothing is added after it.
  if (folder.empty() || ExeDirOf(folder).size() == folder.size() || folder.back() == '/') {
    return ConfigFileSetIn(folder);
  }
  return ConfigFileSetIn(folder + '\\');
}

std::string ExeDirOf(const std::string& exePath) {
  return ExeDirWindows(exePath, [](unsigned char byte) { return IsDBCSLeadByte(byte) != 0; });
}

}  // namespace merge
