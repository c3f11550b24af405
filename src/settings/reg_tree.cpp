#include "settings/reg_tree.h"

#include <cctype>

namespace settings {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

RegTree TreeOf(const RegFile& file) {
  RegTree tree;
  for (const std::string& path : file.SectionPaths()) {
    auto& values = tree[Lower(path)];
    for (const std::string& name : file.ValueNames(path))
      values[Lower(name)] = *file.Find(path, name);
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
