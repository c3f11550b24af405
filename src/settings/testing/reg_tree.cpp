/*
 * Lists what a parsed file holds and converts it to a RegTree and back. TreeOf builds on the two
 * listing functions and takes each value from Find, so two files that differ only in case, order
 * or repeated sections can compare equal as trees.
 */
#include "settings/testing/reg_tree.h"

#include <algorithm>

#include "base/ascii.h"

namespace settings {

std::vector<std::string> RegFileContents::SectionPaths(const RegFile& file) {
  std::vector<std::string> paths;
  for (const RegFile::Section& section : file.sections_) paths.push_back(section.path);
  return paths;
}

std::vector<std::string> RegFileContents::ValueNames(const RegFile& file, const std::string& path) {
  std::vector<std::string> names;
  // Does not stop at the first match, since a key's values may be spread over several sections.
  for (const RegFile::Section& section : file.sections_) {
    if (!base::EqualsIgnoringCase(section.path, path)) continue;
    for (const RegFile::Entry& entry : section.entries) {
      const auto same = [&](const std::string& name) {
        return base::EqualsIgnoringCase(name, entry.name);
      };
      if (entry.isValue && std::none_of(names.begin(), names.end(), same))
        names.push_back(entry.name);
    }
  }
  return names;
}

RegTree TreeOf(const RegFile& file) {
  RegTree tree;
  for (const std::string& path : RegFileContents::SectionPaths(file)) {
    // Indexing creates the key even when it has no values, so empty keys stay in the tree.
    auto& values = tree[base::AsciiLowercase(path)];
    for (const std::string& name : RegFileContents::ValueNames(file, path))
      values[base::AsciiLowercase(name)] = *file.Find(path, name);
  }
  return tree;
}

RegFile FileOf(const RegTree& tree) {
  RegFile file;
  for (const auto& key : tree) {
    // Added before its values, so that a key without any is still written.
    file.AddKey(key.first);
    for (const auto& value : key.second) file.Set(key.first, value.first, value.second);
  }
  return file;
}

}  // namespace settings
