// The REGEDIT4 reader never crashes, and whatever it accepts it writes back
// (as kept, and afresh from the tree) to text that reads as the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/reg_file.h"
#include "settings/testing/reg_tree.h"

using settings::RegFile;
using settings::RegTree;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

RegTree Reparse(const std::string& text) {
  RegFile file;
  Check(file.Parse(text).Ok());
  return settings::TreeOf(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  RegFile file;
  if (!file.Parse(text).Ok()) return 0;
  RegTree tree = settings::TreeOf(file);

  Check(Reparse(file.Write()) == tree);
  Check(Reparse(settings::FileOf(tree).Write()) == tree);

  // A change made to it lands, and nothing else moves. The value is built
  // from the input's own bytes so that it takes every form.
  const std::string key = "HKEY_CURRENT_USER\\Software\\Tarnwick\\Osterlin";
  RegFile::Value value{static_cast<std::uint32_t>(size % 13), text.substr(0, 64)};
  file.Set(key, "Top", value);
  tree["hkey_current_user\\software\\tarnwick\\osterlin"]["top"] = value;
  Check(Reparse(file.Write()) == tree);
  return 0;
}
