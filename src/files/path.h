// Paths as POSIX spells them, where one rule must serve every caller.
#pragma once

#include <string>

namespace files {

// The folder that holds `path`: everything before its last '/', "/" for a
// name right under the root, "." for a name without any folder.
std::string FolderOf(const std::string& path);

// The path `folder`/`path` (just `path` when that starts with '/'), with
// each "." and empty name left out and each ".." taking out the name before
// it (none above the root), as the shell's `cd -L` goes: by name, not through
// links.
std::string FullPathFrom(const std::string& folder, const std::string& path);

}  // namespace files
