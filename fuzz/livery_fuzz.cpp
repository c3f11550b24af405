// libFuzzer target for the livery reader. The input picks the size of the
// blocks the text arrives in; the rest is the text. The scan must never
// crash, must read what a plain reading of the text's lines reads, and must
// keep what it keeps within the text (extents in order, inside it).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "livery/livery_reader.h"
#include "merge/testing/text_model.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "livery fuzz: %s\n", what);
    std::abort();
  }
}

bool Same(const merge::Livery& a, const merge::Livery& b) {
  return a.line == b.line && a.lastLine == b.lastLine && a.begin == b.begin && a.end == b.end &&
         a.section == b.section && a.readable == b.readable && a.number == b.number &&
         a.hasTitle == b.hasTitle && a.title == b.title && a.titleKey == b.titleKey &&
         a.exactTitle == b.exactTitle && a.texture == b.texture && a.textureLine == b.textureLine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t block = 1 + data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  merge::LiveryScan scan;
  for (size_t at = 0; at < text.size(); at += block) {
    scan.Write(text.data() + at, std::min(block, text.size() - at));
  }
  scan.Close();

  merge::LiveryReader model;
  uint64_t number = 1;
  for (const merge::model::ReaderLine& line : merge::model::ReaderLines(text)) {
    model.Line(number++, line.text, line.begin, line.end);
  }
  model.Close();

  const auto& liveries = scan.Liveries();
  Check(liveries.size() == model.Liveries().size(), "a livery more or less than the model's");
  Check(scan.Reader().MoreLiveries() == model.MoreLiveries(), "counts the rest otherwise");
  uint64_t last = 0;
  for (size_t i = 0; i < liveries.size(); ++i) {
    const merge::Livery& livery = liveries[i];
    Check(Same(livery, model.Liveries()[i]), "differs from the model");
    Check(livery.begin >= last && livery.begin < livery.end && livery.end <= text.size(),
          "an extent out of order or outside the text");
    Check(livery.line <= livery.lastLine, "ends before it begins");
    last = livery.end;
  }
  return 0;
}
