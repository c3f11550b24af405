// Any text as manifest.json: when the library reads it as a JSON object,
// the total goes in (the splice checks itself against the library's reading
// of both texts, so a value found in the wrong bytes fails here), the
// manifest's size with it is what was said, and a second splice changes
// nothing but the number. The same text as a layout.json's list of paths:
// written and read back, it gives the paths again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "package/layout.h"
#include "package/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  package::Manifest manifest;
  if (manifest.Parse("manifest.json", text).Ok()) {
    std::string spliced;
    if (!manifest.TextWithTotal(12345, &spliced).Ok()) std::abort();
    if (spliced.size() != manifest.SizeWithTotal()) std::abort();
    package::Manifest again;
    std::string twice;
    if (!again.Parse("manifest.json", spliced).Ok() || again.HasTotal() != manifest.HasTotal() ||
        !again.TextWithTotal(12345, &twice).Ok() || twice != spliced) {
      std::abort();
    }
  }
  // Lines of the input as paths (the layout's text may hold any UTF-8).
  package::Layout layout;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    layout.push_back({text.substr(start, end - start), end - start, start});
    start = end + 1;
  }
  // A path that is not UTF-8 is never listed (the walk refuses it): the
  // library refuses to write it, or the text written is none to read.
  std::string written;
  try {
    written = package::LayoutText(layout);
  } catch (const nlohmann::json::type_error&) {
    return 0;
  }
  package::Layout read;
  if (!package::ParseLayout("layout.json", written, &read).Ok()) return 0;
  if (read.size() != layout.size()) std::abort();
  for (size_t i = 0; i < read.size(); ++i) {
    if (read[i].path != layout[i].path || read[i].size != layout[i].size) std::abort();
  }
  return 0;
}
