// What a REGEDIT4 file means, as regedit would import it, for the tests and
// the fuzz target that check the reader and the writer against each other.
#pragma once

#include <map>
#include <string>

#include "settings/reg_file.h"

namespace settings {

// Keys by full path in lower case ("hkey_current_user\software"), values by
// name in lower case ("" is the default value). Later lines win over earlier
// ones.
using RegTree = std::map<std::string, std::map<std::string, RegFile::Value>>;

RegTree TreeOf(const RegFile& file);
// A file holding exactly `tree`, every value in the writer's own form.
RegFile FileOf(const RegTree& tree);

}  // namespace settings
