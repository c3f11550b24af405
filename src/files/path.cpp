#include "files/path.h"

namespace files {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FullPathFrom(const std::string& folder, const std::string& path) {
  const std::string joined = !path.empty() && path[0] == '/' ? path : folder + "/" + path;
  std::string full;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string name = joined.substr(start, end - start);
    if (name == "..") {
      full.erase(full.rfind('/') == std::string::npos ? 0 : full.rfind('/'));
    } else if (!name.empty() && name != ".") {
      full += "/" + name;
    }
    start = end + 1;
  }
  return full.empty() ? "/" : full;
}

}  // namespace files
