// libFuzzer target for the livery reader over the line source. The input
// picks the size of the line source's window and of the reads; the rest is
// the file. The reading must never crash, must read what a plain reading of
// the file's lines reads, and must keep what it keeps within the file
// (extents in order, inside it).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "files/testing/memory_file_ops.h"
#include "livery/livery_reader.h"
#include "merge/line_source.h"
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
  const size_t block = 16 + data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  files::MemoryFileOps ops;
  ops.SetReadLimit(data[0] % 4 == 0 ? 0 : data[0]);
  ops.Put("aircraft.cfg", text);
  std::unique_ptr<files::File> file;
  Check(ops.OpenForReading("aircraft.cfg", &file).Ok(), "not opened");
  merge::LineSource source(*file, block);
  merge::LiveryReader scan;
  merge::ReadLiveries(source, scan);

  merge::LiveryReader model;
  uint64_t number = 1;
  for (const merge::model::ReaderLine& line : merge::model::ReaderLines(text)) {
    model.Line(number++, line.text, line.begin, line.end);
  }
  model.Close();

  const auto& liveries = scan.Liveries();
  Check(liveries.size() == model.Liveries().size(), "a livery more or less than the model's");
  Check(scan.MoreLiveries() == model.MoreLiveries(), "counts the rest otherwise");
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
