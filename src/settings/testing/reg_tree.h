// What a REGEDIT4 file means, as regedit would import it, for the tests and
// the fuzz target that check the reader and the writer against each other,
// and what they read of a parsed file to tell it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "settings/reg_file.h"

namespace settings {

// Keys by full path in lower case ("hkey_current_user\software"), values by
// name in lower case ("" is the default value). Later lines win over earlier
// ones.
using RegTree = std::map<std::string, std::map<std::string, RegFile::Value>>;

RegTree TreeOf(const RegFile& file);
// A file holding exactly `tree`, every value in the writer's own form.
RegFile FileOf(const RegTree& tree);

// What tests read of a parsed file beyond what the store asks of it.
struct RegFileContents {
  // The paths of the file's sections in its order (a key named by two
  // sections comes twice).
  static std::vector<std::string> SectionPaths(const RegFile& file);
  // The names of one key's values, each once, as first spelled, in the order
  // they first appear.
  static std::vector<std::string> ValueNames(const RegFile& file, const std::string& path);
};

}  // namespace settings
