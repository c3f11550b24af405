#include <limits.h>
#include <unistd.h>

#include <vector>

#include "merge/config_files.h"

namespace merge {

std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);  // possibly cut off: try again with more room
  }
}

std::string NativeFolderName(const std::string& folder) { return folder; }

ConfigFileSet ConfigFileSetInFolder(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return ConfigFileSetIn(folder);
  return ConfigFileSetIn(folder + '/');
}

std::string ExeDirOf(const std::string& exePath) { return ExeDirPosix(exePath); }

// The kernel takes a path of up to PATH_MAX bytes, its closing zero included.
PathLength MeasurePath(const std::string& path) {
  return PathLength{path.size(), PATH_MAX - 1, "bytes"};
}

}  // namespace merge
