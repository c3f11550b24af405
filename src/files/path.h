// Paths as POSIX spells them, where one rule must serve every caller.
#pragma once

#include <string>

namespace files {

// The folder that holds `path`: everything before its last '/', "/" for a
// name right under the root, "." for a name without any folder.
std::string FolderOf(const std::string& path);

}  // namespace files
