// layout.json: the list of every file of a package, which the newer
// simulator reads to know what the package holds, and only that. Made from
// one walk of the package's folder; read back to compare with the files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "files/file_ops.h"

namespace package {

// One file of the package.
struct LayoutEntry {
  std::string path;   // from the package's folder, '/' between names, UTF-8
  uint64_t size = 0;  // in bytes
  uint64_t date = 0;  // the last write, as a FILETIME (FileInfo::writeTime)
};

using Layout = std::vector<LayoutEntry>;

// Every regular file under the folder `root` (a full path, as FileOps
// FullPath gives it), in the order of their paths' bytes: all but
// layout.json and manifest.json at the root, the root's names that start
// with "_CVT_" (the simulator's own), and the files this program makes and
// removes again (its locks and temps). A linked file is listed with what it
// leads to, a linked folder is walked into; one that leads back to a folder
// it is in is refused, and so is a name that is not UTF-8. Nothing is held
// but the paths.
Status ListPackage(files::FileOps& ops, const std::string& root, Layout* layout);

// The text of layout.json for `layout`: {"content": [...]} with an object
// of "path", "size" and "date" for each file, indented by 2 spaces, LF line
// ends and a last one; the paths escaped only where JSON must.
std::string LayoutText(const Layout& layout);

// The same text in pieces of at most about 64 KiB, each handed to `sink` in
// turn: a layout of many files is compared, counted and written without
// being held whole.
void WriteLayoutText(const Layout& layout,
                     const std::function<void(const char* data, size_t size)>& sink);

// The entries of the text of a layout.json; Corruption, naming `path`, when
// it is not JSON or holds no "content" list of such objects.
Status ParseLayout(const std::string& path, const std::string& text, Layout* layout);

// One way two layouts differ.
struct LayoutChange {
  enum class Kind { kGained, kLost, kChanged };
  Kind kind = Kind::kGained;
  std::string path;
  uint64_t oldSize = 0;  // lost, changed
  uint64_t newSize = 0;  // gained, changed
};

// What `now` has that `before` lacks, what it lacks, and the files listed
// in both with another size or, unless `sizesOnly`, another date; in the
// order of the paths.
std::vector<LayoutChange> CompareLayouts(const Layout& before, const Layout& now, bool sizesOnly);

}  // namespace package
