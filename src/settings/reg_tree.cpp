#include "settings/reg_tree.h"

#include "base/ascii.h"

namespace settings {
RegTree TreeOf(const RegFile& file) {
  RegTree tree;
  for (const std::string& path : file.SectionPaths()) {
    auto& values = tree[base::AsciiLowercase(path)];
    for (const std::string& name : file.ValueNames(path))
      values[base::AsciiLowercase(name)] = *file.Find(path, name);
  }
  return tree;
}

RegFile FileOf(const RegTree& tree) {
  RegFile file;
  for (const auto& key : tree) {
    file.AddKey(key.first);
    for (const auto& value : key.second) file.Set(key.first, value.first, value.second);
  }
  return file;
}

}  // namespace settings
